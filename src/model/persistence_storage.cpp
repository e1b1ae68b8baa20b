/*
 * Keeps the saved settings as pairs of key and text in registry_ and moves them between the device
 * stores and the variable store. Load fills the registry through Parse and copies it into Globals;
 * Set and Remove then change it in memory, and Commit writes it out through Format. The token
 * travels through the secret store instead of the text. dirty_ decides whether SaveNow and
 * CheckIfDirty write at all, while Clear commits regardless.
 */
#include "model/persistence_storage.h"

#include <optional>

#include "engine/log.h"
#include "engine/preference_store.h"
#include "engine/secret_store.h"
#include "model/globals.h"

namespace MERAK::Common::Model {
namespace {

// A key "a b" with the value "1" would be read back as key "a" with the value "b 1", so a blank
// rules out a key. In a value it does no harm, since Parse splits at the first blank.
bool CanCarry(const std::string& key, const std::string& value) {
    return !key.empty() && key.find(' ') == std::string::npos &&
           key.find(PersistenceStorage::delimeter) == std::string::npos &&
           value.find(PersistenceStorage::delimeter) == std::string::npos;
}

} // namespace

PersistenceStorage::ParsedText PersistenceStorage::Parse(std::string_view stored) {
    ParsedText parsed;
    std::size_t start = 0;
    while (start < stored.size()) {
        std::size_t end = stored.find(delimeter, start);
        // Text after the last terminator still counts as a piece; start then passes the end and
        // the loop stops.
        if (end == std::string_view::npos) end = stored.size();
        std::string_view piece = stored.substr(start, end - start);
        start = end + delimeter.size();
        if (piece.empty()) continue;
        // "k x y" gives "x y" under "k", "k " gives an empty value, and "k" alone is skipped.
        std::size_t blank = piece.find(' ');
        if (blank == std::string_view::npos || blank == 0) {
            ++parsed.skipped;
            continue;
        }
        parsed.registry[std::string(piece.substr(0, blank))] = std::string(piece.substr(blank + 1));
    }
    return parsed;
}

std::string PersistenceStorage::Format(const Registry& registry, std::size_t* left_out) {
    std::string stored;
    std::size_t refused = 0;
    for (const auto& [key, value] : registry) {
        // Passed over before the check, so the token is not counted as refused.
        if (key == TOKEN_KEY) continue;
        if (!CanCarry(key, value)) {
            ++refused;
            continue;
        }
        stored.append(key).append(" ").append(value).append(delimeter);
    }
    if (left_out != nullptr) *left_out = refused;
    return stored;
}

PersistenceStorage& PersistenceStorage::Instance() {
    static PersistenceStorage instance(Globals::Instance(), tavimo::engine::PreferenceStore::Instance(),
                                       tavimo::engine::SecretStore::Instance());
    return instance;
}

PersistenceStorage::PersistenceStorage(Globals& globals, tavimo::engine::PreferenceStore& preferences,
                                       tavimo::engine::SecretStore& secrets)
    : globals_(globals), preferences_(preferences), secrets_(secrets) {}

void PersistenceStorage::Load() {
    ParsedText parsed = Parse(preferences_.GetString(std::string(SAVE_KEY)));
    if (parsed.skipped > 0) {
        tavimo::engine::LogWarning("PERSISTENCE: skipped " + std::to_string(parsed.skipped) +
                                   " stored entries without a key");
    }
    registry_ = std::move(parsed.registry);
    dirty_ = false;
    const std::string token_key(TOKEN_KEY);
    // Asked before the secret store's token goes in, otherwise each load that finds one there
    // would mark the registry dirty.
    if (registry_.contains(token_key)) dirty_ = true;
    if (std::optional<std::string> token = secrets_.Get(token_key)) registry_[token_key] = *token;
    // Save listeners present at this point would send the entries back through Set and mark the
    // registry dirty.
    for (const auto& [key, value] : registry_)
        globals_.Set(key, Value(value));
}

bool PersistenceStorage::Has(const std::string& key) const {
    return registry_.contains(key);
}

std::string PersistenceStorage::Get(const std::string& key) const {
    auto entry = registry_.find(key);
    return entry == registry_.end() ? std::string() : entry->second;
}

void PersistenceStorage::Set(const std::string& key, const std::string& value) {
    registry_[key] = value;
    dirty_ = true;
}

void PersistenceStorage::Remove(const std::string& key) {
    registry_.erase(key);
}

void PersistenceStorage::Commit() {
    std::size_t left_out = 0;
    std::string stored = Format(registry_, &left_out);
    if (left_out > 0) {
        // Keys only: values may be personal.
        for (const auto& [key, value] : registry_) {
            if (key != TOKEN_KEY && !CanCarry(key, value)) {
                tavimo::engine::LogWarning(
                    "PERSISTENCE: not saving " + key +
                    ": its key or value cannot be stored (blank in the key or the entry "
                    "terminator)");
            }
        }
    }

    bool saved = true;
    const std::string token_key(TOKEN_KEY);
    auto token = registry_.find(token_key);
    std::optional<std::string> stored_token = secrets_.Get(token_key);
    if (token != registry_.end()) {
        if (stored_token != token->second) saved = secrets_.Set(token_key, token->second) && saved;
    } else if (stored_token) {
        saved = secrets_.Erase(token_key) && saved;
    }

    preferences_.SetString(std::string(SAVE_KEY), stored);
    // Save stands left of && so that the settings are written even when the token could not be.
    saved = preferences_.Save() && saved;
    if (!saved)
        tavimo::engine::LogError("PERSISTENCE: the settings could not be written; trying again later");
    // Refused entries do not count as a failure, so they alone cause no retry.
    dirty_ = !saved;
}

void PersistenceStorage::SaveNow() {
    if (dirty_) Commit();
}

void PersistenceStorage::CheckIfDirty() {
    if (dirty_) Commit();
}

// The commit also erases the token from the secret store, as the registry no longer holds it.
void PersistenceStorage::Clear() {
    registry_.clear();
    Commit();
}

} // namespace MERAK::Common::Model
