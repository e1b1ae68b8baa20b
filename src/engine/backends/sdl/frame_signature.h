#pragma once

#include <cstdint>

namespace tavimo::engine::ui {
class UiRoot;
}

namespace tavimo::engine {

// A digest of everything the root would draw: each shown widget's place, colour, fade and what it
// shows. Two frames with the same digest look the same, so a window redraws only when it changes
// (an animation changes it every frame it runs). Main thread only.
std::uint64_t FrameSignature(ui::UiRoot& root);

} // namespace tavimo::engine
