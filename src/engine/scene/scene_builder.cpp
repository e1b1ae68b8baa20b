/*
 * Turns a JSON tree into game objects by recursion. BuildFile and Build both enter BuildNode,
 * which either loads another scene, fills in its placeholders and recurses into it, or adds an
 * object, its components and then its children. A SceneError travels up through the same levels:
 * each one that has made an object destroys it, and the place is put in front of the message once.
 * The limits on depth, includes and objects stop a scene that includes itself.
 */
#include "engine/scene/scene_builder.h"

#include "engine/bounded_json.h"
#include "engine/resources.h"

namespace tavimo::engine {
namespace {

using Json = nlohmann::json;

void Substitute(Json& node, const Json& with) {
    if (node.is_string()) {
        std::string text = node.get<std::string>();
        // A text that is one placeholder takes the given value whatever its kind (a number, a list).
        if (text.size() > 3 && text.starts_with("${") && text.back() == '}') {
            // "${KEY}" has 6 characters, and the 3 from position 2 are the key. "${a}-${b}" also
            // begins and ends like a placeholder, but unless a key is named "a}-${b" it goes on to
            // the replacement below.
            if (auto whole = with.find(text.substr(2, text.size() - 3)); whole != with.end()) {
                node = *whole;
                return;
            }
        }
        for (const auto& [key, value] : with.items()) {
            std::string pattern = "${" + key + "}";
            std::string replacement = value.is_string() ? value.get<std::string>() : value.dump();
            // The search resumes after the inserted text, so a value containing its own
            // placeholder cannot loop forever. A number goes in as JSON text: with n = 3,
            // "row-${n}" becomes "row-3".
            for (std::size_t at = text.find(pattern); at != std::string::npos;
                 at = text.find(pattern, at + replacement.size())) {
                text.replace(at, pattern.size(), replacement);
            }
        }
        node = text;
    } else if (node.is_array() || node.is_object()) {
        // For an object this visits the member values; the member names stay as written.
        for (auto& item : node)
            Substitute(item, with);
    }
}

void CheckKeys(const Json& node, std::initializer_list<const char*> allowed) {
    for (const auto& [key, value] : node.items()) {
        bool known = false;
        for (const char* name : allowed)
            known = known || key == name;
        if (!known) throw SceneError("unknown member \"" + key + "\"");
    }
}

} // namespace

Json SceneBuilder::Load(const std::string& name) const {
    std::optional<std::string> text = Resources::Instance().LoadText("scenes/" + name);
    if (!text) throw SceneError("scenes/" + name + ".json: missing or unreadable");
    std::string error;
    std::optional<Json> json = ParseBoundedJson(*text, kMaxDepth, &error);
    if (!json) throw SceneError("scenes/" + name + ".json: " + error);
    return *json;
}

GameObject& SceneBuilder::BuildFile(GameObject& parent, const std::string& name) {
    return BuildNode(parent, Load(name), "scenes/" + name + ".json", 0, 0);
}

GameObject& SceneBuilder::Build(GameObject& parent, const Json& node, const std::string& source) {
    return BuildNode(parent, node, source, 0, 0);
}

GameObject& SceneBuilder::BuildNode(GameObject& parent, const Json& node, const std::string& where, int depth,
                                    int includes) {
    if (depth > kMaxDepth) throw SceneError(where + ": objects nest too deep");
    // The count is never set back: 20000 covers all calls on one builder. An include node counts
    // once for itself and again for the root it brings in.
    if (++objects_ > kMaxObjects) throw SceneError(where + ": too many objects");
    if (!node.is_object()) throw SceneError(where + ": an object must be a JSON object");
    try {
        if (node.contains("include")) {
            CheckKeys(node, {"include", "name", "active", "with"});
            // Only nested includes count, not siblings: the first sees 0, so twelve levels pass
            // and the thirteenth throws.
            if (includes >= kMaxIncludes) throw SceneError("includes nest too deep");
            std::string name = scene_values::Text(node["include"]);
            Json included = Load(name);
            if (auto with = node.find("with"); with != node.end()) {
                if (!with->is_object()) throw SceneError("\"with\" must be an object");
                // Done before the included tree is built, so placeholders in its own include names
                // and "with" values are filled before those scenes are loaded.
                Substitute(included, *with);
            }
            if (!included.is_object())
                throw SceneError("scenes/" + name + ".json: an object must be a JSON object");
            // Set after the substitution, so this node's "with" does not fill placeholders in its
            // own name or activity.
            if (node.contains("name")) included["name"] = node["name"];
            if (node.contains("active")) included["active"] = node["active"];
            return BuildNode(parent, included, where + " > scenes/" + name + ".json", depth + 1,
                             includes + 1);
        }
        CheckKeys(node, {"name", "active", "components", "children", "comment"});
        std::string name = node.contains("name") ? scene_values::Text(node["name"]) : "object";
        GameObject& object = parent.AddChild(name);
        std::string path = where + ": " + name;
        // Inactive while it is built, so no component starts before its siblings exist.
        object.SetActive(false);
        try {
            if (auto components = node.find("components"); components != node.end()) {
                if (!components->is_array()) throw SceneError("\"components\" must be a list");
                for (const Json& spec : *components)
                    registry_.Add(object, spec);
            }
            if (auto children = node.find("children"); children != node.end()) {
                if (!children->is_array()) throw SceneError("\"children\" must be a list");
                for (const Json& child : *children)
                    BuildNode(object, child, path, depth + 1, includes);
            }
            // The children had theirs set inside their own calls, so activation runs from the
            // leaves up to the root.
            object.SetActive(node.contains("active") ? scene_values::Boolean(node["active"]) : true);
        } catch (const SceneError& error) {
            object.Destroy();
            std::string message = error.what();
            // Deeper places extend this one, so a message that starts with where already has its
            // place. A fault in lamp below root reads "scenes/a.json: root: lamp: ..." and the
            // levels above pass it on unchanged.
            if (message.starts_with(where)) throw;
            throw SceneError(path + ": " + message);
        }
        return object;
    } catch (const SceneError& error) {
        std::string message = error.what();
        if (message.starts_with(where)) throw;
        throw SceneError(where + ": " + message);
    }
}

} // namespace tavimo::engine
