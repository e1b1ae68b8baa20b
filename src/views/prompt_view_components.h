#pragma once

#include "engine/scene/component_registry.h"

namespace MERAK::LQ::views {

// Registers the views that present prompts (prompt, phonemes, word boxes, feedback, playback and
// recording buttons) with the component registry; fields are their public fields of the same name.
void RegisterPromptViews(tavimo::engine::ComponentRegistry& registry);

} // namespace MERAK::LQ::views
