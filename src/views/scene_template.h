#pragma once

#include <string>

#include "engine/game_object.h"

namespace MERAK::LQ::views {

// A copy of a template made from its scene file ("widgets/qa_accent_row"), named `name`, as a child
// of `parent`. Views that make rows or dots name their template by its scene file, so a template is
// data like every screen. Throws tavimo::engine::SceneError when the file is faulty.
tavimo::engine::GameObject& Instantiate(tavimo::engine::GameObject& parent, const std::string& scene,
                                        const std::string& name);

} // namespace MERAK::LQ::views
