/*
 * Wraps the template in a one-node scene that includes its file under the given name, so copies
 * are built by SceneBuilder from scene data.
 */
#include "views/scene_template.h"

#include "engine/scene/scene_builder.h"

namespace MERAK::LQ::views {

tavimo::engine::GameObject& Instantiate(tavimo::engine::GameObject& parent, const std::string& scene,
                                        const std::string& name) {
    nlohmann::json node = {{"include", scene}, {"name", name}};
    return tavimo::engine::SceneBuilder().Build(parent, node, "template " + scene);
}

} // namespace MERAK::LQ::views
