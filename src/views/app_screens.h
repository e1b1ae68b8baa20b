#pragma once

#include "engine/object_tree.h"
#include "engine/ui/ui_root.h"

namespace MERAK::LQ::views {

// Builds the app's screens and overlays from "scenes/app" under a root object "UI" (kept across
// scene changes) carrying the UiRoot, sized for a screen of width x height pixels. Throws
// tavimo::engine::SceneError when a scene file is faulty.
tavimo::engine::ui::UiRoot& BuildAppScreens(tavimo::engine::ObjectTree& tree, int width, int height);

} // namespace MERAK::LQ::views
