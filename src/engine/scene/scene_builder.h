#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/scene/component_registry.h"

namespace tavimo::engine {

// Builds object trees from scene files ("scenes/NAME.json" in the assets). A node is
//   {"name": TEXT, "active": BOOL, "components": [COMPONENT...], "children": [NODE...]}
// or {"include": SCENE, "name": ..., "active": ..., "with": {KEY: TEXT...}}, which builds the root node
// of another scene file there, every "${KEY}" in its texts replaced by the given value (a text that
// is just "${KEY}" becomes the value itself, of any kind, so numbers and lists pass through; the included
// node's own name, activity and components stay unless given). Components are built through the
// registry. Errors throw SceneError naming the file and the node's path.
class SceneBuilder {
public:
    explicit SceneBuilder(const ComponentRegistry& registry = ComponentRegistry::Instance())
        : registry_(registry) {}

    // Builds the scene file `name` as a child of `parent`; returns the new object.
    GameObject& BuildFile(GameObject& parent, const std::string& name);
    // Builds a scene given as JSON (`source` names it in errors) as a child of `parent`.
    GameObject& Build(GameObject& parent, const nlohmann::json& node, const std::string& source);

    static constexpr int kMaxDepth = 48;
    static constexpr int kMaxIncludes = 12;
    static constexpr std::size_t kMaxObjects = 20000;

private:
    nlohmann::json Load(const std::string& name) const;
    GameObject& BuildNode(GameObject& parent, const nlohmann::json& node, const std::string& where, int depth,
                          int includes);

    const ComponentRegistry& registry_;
    std::size_t objects_ = 0;
};

} // namespace tavimo::engine
