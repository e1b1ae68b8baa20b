#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/object_tree.h"
#include "engine/ui/ui_root.h"

namespace MERAK::LQ::views {

// Builds the app's screens and overlays from "scenes/app" under a root object "UI" (kept across
// scene changes) carrying the UiRoot, sized for a screen of width x height pixels. Throws
// tavimo::engine::SceneError when a scene file is faulty.
tavimo::engine::ui::UiRoot& BuildAppScreens(tavimo::engine::ObjectTree& tree, int width, int height);

// The states the built screens can show for `variable` ("runtime.screen": the screens,
// "runtime.overlay": the overlays), in scene order; empty when no view shows that variable.
std::vector<std::string> ShownStates(const tavimo::engine::ui::UiRoot& root, std::string_view variable);

// Whether the view of `variable` has a screen of its own for `state` (as it matches names), rather
// than falling back to its default.
bool ShowsState(const tavimo::engine::ui::UiRoot& root, std::string_view variable, const std::string& state);

} // namespace MERAK::LQ::views
