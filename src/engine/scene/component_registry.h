#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/game_object.h"

namespace tavimo::engine {

// A scene file that cannot be built: the message names the file, the place in it and the fault.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The component types a scene file may name, each with the fields it may set: a scene is data, the
// registry turns its names into components. Types register once at start-up (before scenes load);
// registering a name again replaces it. Main thread only.
class ComponentRegistry {
public:
    using Json = nlohmann::json;
    // Sets one field from its JSON value; throws SceneError (without the place) on a bad value.
    using Setter = std::function<void(Component&, const Json&)>;

    static ComponentRegistry& Instance();

private:
    struct Entry {
        std::function<Component&(GameObject&)> create;
        std::map<std::string, Setter> fields;
    };

public:
    template <typename T> class Type {
    public:
        // A field set by `set(component, value)`.
        Type& Field(const std::string& name, std::function<void(T&, const Json&)> set) {
            entry_->fields[name] = [set = std::move(set)](Component& c, const Json& value) {
                set(static_cast<T&>(c), value);
            };
            return *this;
        }

    private:
        friend class ComponentRegistry;
        explicit Type(Entry* entry) : entry_(entry) {}
        Entry* entry_;
    };

    template <typename T> Type<T> Register(const std::string& name) {
        Entry& entry = entries_[name];
        entry = Entry{};
        entry.create = [](GameObject& object) -> Component& { return *object.AddComponent<T>(); };
        return Type<T>(&entry);
    }

    bool Has(const std::string& name) const { return entries_.contains(name); }
    std::vector<std::string> Names() const;

    // Adds the component described by `spec` ({"type": NAME, field: value, ...}) to `object`.
    // Throws SceneError for an unknown type or field, or a bad value.
    Component& Add(GameObject& object, const Json& spec) const;

private:
    const Entry& At(const std::string& name) const;

    std::map<std::string, Entry> entries_;
};

// Readers of field values for setters; each throws SceneError saying what was expected.
namespace scene_values {
float Number(const nlohmann::json& value);
int Integer(const nlohmann::json& value);
bool Boolean(const nlohmann::json& value);
std::string Text(const nlohmann::json& value);
// An array of exactly `count` numbers.
std::vector<float> Numbers(const nlohmann::json& value, std::size_t count);
std::vector<std::string> Texts(const nlohmann::json& value);
// One of `names` (exactly as written); its position.
int Choice(const nlohmann::json& value, const std::vector<std::string>& names);
} // namespace scene_values

} // namespace tavimo::engine
