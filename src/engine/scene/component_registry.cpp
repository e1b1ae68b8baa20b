/*
 * Looks up component types by name and applies JSON fields to a new component. Add checks the type
 * and all field names, then creates the component, then runs one setter per field; if a setter
 * throws SceneError, the component is destroyed again. The scene_values readers turn JSON into C++
 * values and throw SceneError on a mismatch, and Add puts the component and field name in front of
 * that message.
 */
#include "engine/scene/component_registry.h"

namespace tavimo::engine {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_)
        names.push_back(name);
    return names;
}

// The reference points into the map and stays valid while other types are registered, since
// std::map does not move its entries.
const ComponentRegistry::Entry& ComponentRegistry::At(const std::string& name) const {
    auto found = entries_.find(name);
    if (found == entries_.end()) throw SceneError("unknown component type \"" + name + "\"");
    return found->second;
}

Component& ComponentRegistry::Add(GameObject& object, const Json& spec) const {
    if (!spec.is_object()) throw SceneError("a component must be an object");
    auto type = spec.find("type");
    if (type == spec.end() || !type->is_string()) throw SceneError("a component needs a \"type\" text");
    const std::string name = type->get<std::string>();
    const Entry& entry = At(name);
    // Check every field before the component exists, so a bad scene leaves no half-made component.
    for (const auto& [field, value] : spec.items()) {
        if (field != "type" && field != "enabled" && !entry.fields.contains(field)) {
            throw SceneError("unknown field \"" + field + "\" of " + name);
        }
    }
    Component& component = entry.create(object);
    // nlohmann::json keeps object members sorted by name, so setters run in that order and not as
    // written in the file: "size" comes before "text" either way, and "enabled" takes its turn
    // among them. A setter must not rely on the file's order.
    for (const auto& [field, value] : spec.items()) {
        if (field == "type") continue;
        try {
            if (field == "enabled") {
                component.SetEnabled(scene_values::Boolean(value));
            } else {
                // at cannot miss here, as the first loop refused unknown fields.
                entry.fields.at(field)(component, value);
            }
        } catch (const SceneError& error) {
            component.Destroy();
            throw SceneError(name + "." + field + ": " + error.what());
        }
    }
    return component;
}

namespace scene_values {

float Number(const nlohmann::json& value) {
    // Whole numbers pass too: 3 becomes 3.0.
    if (!value.is_number()) throw SceneError("expected a number, got " + value.dump());
    return value.get<float>();
}

int Integer(const nlohmann::json& value) {
    // A number written with a decimal point is refused even when it is whole, such as 3.0.
    if (!value.is_number_integer()) throw SceneError("expected a whole number, got " + value.dump());
    return value.get<int>();
}

bool Boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) throw SceneError("expected true or false, got " + value.dump());
    return value.get<bool>();
}

std::string Text(const nlohmann::json& value) {
    if (!value.is_string()) throw SceneError("expected a text, got " + value.dump());
    return value.get<std::string>();
}

std::vector<float> Numbers(const nlohmann::json& value, std::size_t count) {
    if (!value.is_array() || value.size() != count) {
        throw SceneError("expected " + std::to_string(count) + " numbers, got " + value.dump());
    }
    std::vector<float> out;
    for (const auto& item : value)
        out.push_back(Number(item));
    return out;
}

std::vector<std::string> Texts(const nlohmann::json& value) {
    if (!value.is_array()) throw SceneError("expected a list of texts, got " + value.dump());
    std::vector<std::string> out;
    for (const auto& item : value)
        out.push_back(Text(item));
    return out;
}

// Gives the index, so the order of names must match the values the caller expects: with "left" and
// "right", the text "right" gives 1 and "Right" throws.
int Choice(const nlohmann::json& value, const std::vector<std::string>& names) {
    std::string text = Text(value);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<int>(i);
    }
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : ", ") + name;
    throw SceneError("expected one of " + all + ", got \"" + text + "\"");
}

} // namespace scene_values
} // namespace tavimo::engine
