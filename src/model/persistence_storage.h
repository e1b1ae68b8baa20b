#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace tavimo::engine {
class PreferenceStore;
class SecretStore;
} // namespace tavimo::engine

namespace MERAK::Common::Model {

class Globals;

// The persisted registry: persisted key -> text form of its value, kept in memory and written to
// the device preference store as one text under "PERSISTENCE" when the app pauses or quits
// (CheckIfDirty is the step the start-up registers for both). The sign-in token
// ("persist.account.token") is an ordinary registry entry except that it goes to the secret store
// and never into the "PERSISTENCE" text. Main thread only.
//
// Stored form: for every entry, the key, one blank, the value text and the terminator "^#&#%!&#`".
class PersistenceStorage {
public:
    static constexpr std::string_view SAVE_KEY = "PERSISTENCE";
    static constexpr std::string_view delimeter = "^#&#%!&#`";
    static constexpr std::string_view TOKEN_KEY = "persist.account.token";

    using Registry = std::map<std::string, std::string>;

    // The registry in a stored text. Pieces between terminators that are empty are nothing; a piece
    // without a blank, or with nothing before its first blank, has no key and is skipped and counted.
    // A later piece for the same key wins.
    struct ParsedText {
        Registry registry;
        std::size_t skipped = 0;
    };
    static ParsedText Parse(std::string_view stored);

    // The stored text of a registry, leaving out the token and every entry that the form cannot
    // carry (a key that is empty or holds a blank or the terminator, a value that holds the
    // terminator); those are counted in `left_out` when given.
    static std::string Format(const Registry& registry, std::size_t* left_out = nullptr);

    // The app's registry, on the app's store and device stores.
    static PersistenceStorage& Instance();

    PersistenceStorage(Globals& globals, tavimo::engine::PreferenceStore& preferences,
                       tavimo::engine::SecretStore& secrets);

    // Reads the stored text and the token into the registry (replacing what it held) and writes
    // every entry into the store as text, registered by a catalogue or not. Runs before any key is
    // registered. Broken entries are skipped with a warning. A token found in the "PERSISTENCE"
    // text (where it never belongs) is kept, unless the secret store has one, and the registry is
    // marked dirty so the next commit moves it out of the text.
    void Load();

    bool Has(const std::string& key) const;
    // The registry's text for key, or "".
    std::string Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);
    // Removes the entry without marking the registry dirty: the removal reaches the device with the
    // next commit.
    void Remove(const std::string& key);

    // Writes the registry to the device now. The registry stays dirty when the device could not
    // be written, so the next pause or quit tries again.
    void Commit();
    void SaveNow();
    void CheckIfDirty();
    // Empties the registry and commits.
    void Clear();

    bool Dirty() const { return dirty_; }
    const Registry& Entries() const { return registry_; }

private:
    Globals& globals_;
    tavimo::engine::PreferenceStore& preferences_;
    tavimo::engine::SecretStore& secrets_;
    Registry registry_;
    bool dirty_ = false;
};

} // namespace MERAK::Common::Model
