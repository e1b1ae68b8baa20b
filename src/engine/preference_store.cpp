/*
 * Keeps typed settings in memory and moves them to and from one JSON file. Open replaces the
 * entries with the file's contents, the getters and setters touch memory only, and Save writes the
 * full set. On disk each entry is an object with a single member naming its type, for example
 * "volume": {"int": 7}. ParseEntries accepts a file completely or not at all, so a damaged one
 * does not load in part.
 */
#include "engine/preference_store.h"

#include <limits>
#include <system_error>

#include "engine/base64.h"
#include "engine/bounded_json.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "engine/unreadable_file.h"
#include "engine/utf8.h"

namespace tavimo::engine {
namespace {

constexpr const char* kFormat = "tavimo-preferences";
// The reader demands exactly this number, so raising it makes files saved with the old value
// unreadable unless ParseEntries learns to accept both.
constexpr int kVersion = 1;
constexpr int kMaxDepth = 4;

// Reads the file's entries, or says why they cannot be read.
std::optional<PreferenceStore::Entries> ParseEntries(std::string_view text, std::string& error) {
    auto document = ParseBoundedJson(text, kMaxDepth, &error);
    if (!document) return std::nullopt;
    // A document that is not an object yields end(), so it is reported just like one without a
    // format.
    auto format = document->is_object() ? document->find("format") : document->end();
    if (format == document->end() || !format->is_string() || *format != kFormat) {
        error = "not a preference file";
        return std::nullopt;
    }
    auto version = document->find("version");
    if (version == document->end() || !version->is_number_integer() || *version != kVersion) {
        error = "unknown version";
        return std::nullopt;
    }
    auto entries = document->find("entries");
    if (entries == document->end() || !entries->is_object()) {
        error = "no entries";
        return std::nullopt;
    }
    PreferenceStore::Entries result;
    for (const auto& [key, entry] : entries->items()) {
        // Exactly one member is required, so an entry can't claim two types at once, such as both
        // text and int.
        if (!entry.is_object() || entry.size() != 1) {
            error = "entry \"" + key + "\" is not one typed value";
            return std::nullopt;
        }
        auto item = entry.begin();
        const std::string& type = item.key();
        const nlohmann::json& value = item.value();
        if (type == "text" && value.is_string()) {
            // The decoding happens inside the condition: text that is not valid Base64 yields no
            // value, falls past the int test and ends in the error below.
            result[key] = value.get<std::string>();
        } else if (auto bytes = type == "bytes" && value.is_string()
                                    ? Base64Decode(value.get_ref<const std::string&>())
                                    : std::nullopt) {
            result[key] = std::move(*bytes);
        } else if (type == "int" && value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
                   value <= std::numeric_limits<int>::max()) {
            result[key] = value.get<int>();
        } else {
            error = "entry \"" + key + "\" has no text, bytes or int value";
            return std::nullopt;
        }
    }
    return result;
}

} // namespace

// The caller's error text is written only on failure, and a null pointer means the reason is not
// wanted.
std::optional<PreferenceStore::Entries> PreferenceStore::ParseFile(std::string_view bytes,
                                                                   std::string* error) {
    std::string why;
    auto entries = ParseEntries(bytes, why);
    if (!entries && error != nullptr) *error = why;
    return entries;
}

PreferenceStore& PreferenceStore::Instance() {
    static PreferenceStore instance;
    return instance;
}

// The path is stored before anything is read, so Save writes there even if the file is absent or
// unreadable. Earlier entries are dropped, including changes not yet saved.
void PreferenceStore::Open(std::filesystem::path file) {
    file_ = std::move(file);
    entries_.clear();
    std::error_code ec;
    // A missing file is a normal first run and leaves the store empty without a log line. A failed
    // existence check takes the same way out.
    if (!std::filesystem::exists(file_, ec)) return;
    std::string error;
    auto text = ReadWholeFile(file_, kMaxFileBytes, &error);
    auto entries = text ? ParseFile(*text, &error) : std::nullopt;
    if (!entries) {
        // Kept, not overwritten by the next save: the settings may still be recovered from it.
        SetAsideUnreadableFile(file_, "Preferences", error, "the settings start empty");
        return;
    }
    entries_ = std::move(*entries);
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto found = entries_.find(key);
    if (found == entries_.end()) return fallback;
    // A key holding an int also gives the fallback; numbers are not turned into text. Text and
    // bytes entries both arrive here as strings.
    const auto* text = std::get_if<std::string>(&found->second);
    return text != nullptr ? *text : fallback;
}

// Replaces whatever the key held, even a value of the other type. The file does not change until
// Save.
void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    entries_[key] = value;
}

int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto found = entries_.find(key);
    if (found == entries_.end()) return fallback;
    const int* number = std::get_if<int>(&found->second);
    // Text is not parsed as a number, so a stored string "7" gives the fallback.
    return number != nullptr ? *number : fallback;
}

void PreferenceStore::SetInt(const std::string& key, int value) {
    entries_[key] = value;
}

// True for a value of either type, so GetInt may still return its fallback for a key that exists.
bool PreferenceStore::HasKey(const std::string& key) const {
    return entries_.count(key) != 0;
}

void PreferenceStore::DeleteKey(const std::string& key) {
    entries_.erase(key);
}

// Empties memory only; the old settings remain in the file until Save writes the empty set.
void PreferenceStore::DeleteAll() {
    entries_.clear();
}

bool PreferenceStore::Save() {
    if (file_.empty()) {
        LogError("Preferences: cannot save, no file is open");
        return false;
    }
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, value] : entries_) {
        // The JSON library throws when asked to write invalid UTF-8. Values can switch to Base64,
        // but the format has no such form for keys, so the entry is left out. It stays in memory,
        // and Save can still return true.
        if (!IsValidUtf8(key)) {
            LogError("Preferences: a key that is not valid UTF-8 is not saved");
            continue;
        }
        if (const auto* text = std::get_if<std::string>(&value)) {
            if (IsValidUtf8(*text)) {
                entries[key] = {{"text", *text}};
            } else {
                // Strings that are not UTF-8 are stored encoded so they come back byte for byte:
                // the single byte 0xFF is saved as {"bytes": "/w=="}.
                entries[key] = {{"bytes", Base64Encode(*text)}};
            }
        } else {
            entries[key] = {{"int", std::get<int>(value)}};
        }
    }
    nlohmann::json document = {{"format", kFormat}, {"version", kVersion}, {"entries", std::move(entries)}};
    std::string error;
    std::string bytes = document.dump(1, '\t');
    // On failure the entries stay in memory, so the caller can try Save again.
    if (!WriteFileAtomically(file_, bytes, &error)) {
        LogError("Preferences: cannot save " + file_.string() + ": " + error);
        return false;
    }
    return true;
}

} // namespace tavimo::engine
