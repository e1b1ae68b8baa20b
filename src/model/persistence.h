#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/globals.h"
#include "model/value.h"

namespace MERAK::Common::Model {

class PersistenceStorage;

// Which "persist." keys are saved, their defaults, and resetting them. Registering a key hangs a save
// listener on it: every change writes the value's text form into the registry (PersistenceStorage),
// which reaches the device on the next pause or quit. Main thread only.
class Persistence {
public:
    // One entry of a key catalogue: the key and its default (none: the key starts empty).
    struct PersistParams {
        std::string Key;
        std::optional<Value> Default;
    };

    static Persistence& Instance();

    Persistence(Globals& globals, PersistenceStorage& storage);
    ~Persistence();
    Persistence(const Persistence&) = delete;
    Persistence& operator=(const Persistence&) = delete;

    // Registers key for saving; a key registered already keeps its first saver and default. A
    // default is written into the store only when the registry holds nothing for the key, and into
    // the registry only with the key's next change.
    void Persist(const std::string& key, std::optional<Value> default_value = std::nullopt);
    void PersistAll(const std::vector<PersistParams>& catalogue, const std::string& prefix = "");
    void PersistAll(const std::vector<std::string>& keys, const std::string& prefix = "");

    // Stops saving key; its value stays in the store and in the registry.
    void StopListening(const std::string& key);
    void StopListeningAll(const std::vector<PersistParams>& catalogue);
    void StopListeningAll(const std::vector<std::string>& keys);

    // Removes key's registry entry (it reaches the device with the next commit) and stops saving it.
    void Clear(const std::string& key);
    void ClearAll(const std::vector<PersistParams>& catalogue);
    void ClearAll(const std::vector<std::string>& keys);
    // Clears every registered key, then empties the stored registry on the device.
    void ClearAll();

    // Gives a registered key its default again, or, without one, empties it and notifies its
    // listeners so that they read their type's default. An unregistered key is left alone.
    void Reset(const std::string& key);
    // Resets every registered key and empties the stored registry; the keys stay registered.
    void Reset();

    bool IsPersisted(const std::string& key) const { return savers_.contains(key); }
    std::vector<std::string> PersistedKeys() const;

private:
    struct Saver {
        std::string key;
        std::optional<Value> originalDefaultValue;
    };

    Globals::OnChange SaveListener(const std::string& key);
    void Save(const std::string& key, const Value& value);

    Globals& globals_;
    PersistenceStorage& storage_;
    std::map<std::string, Saver> savers_;
};

} // namespace MERAK::Common::Model
