#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavimo::engine {

// The device preference store: texts and integers by key, kept in memory and written to one JSON
// file in the data folder by Save. Each key holds one typed value; setting a key replaces its value
// and type, and a typed read of a key of the other type gives the fallback. Main thread only.
//
// File: {"format": "tavimo-preferences", "version": 1, "entries": {"key": {"text": "..."} or
// {"bytes": base64} or {"int": 42}, ...}}. A text that is not valid UTF-8 is kept byte for byte as
// "bytes"; a key that is not valid UTF-8 is not saved (a log line says so).
class PreferenceStore {
public:
    using Entries = std::map<std::string, std::variant<std::string, int>>;

    static PreferenceStore& Instance();

    // Forgets what is in memory and loads `file`. A missing file gives an empty store; a bad file
    // (unreadable, too large, not the format above) gives an empty store and is set aside as
    // NAME.unreadable-DATE (unreadable_file.h), so the next Save does not overwrite it.
    void Open(std::filesystem::path file);

    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetString(const std::string& key, const std::string& value);
    int GetInt(const std::string& key, int fallback = 0) const;
    void SetInt(const std::string& key, int value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the whole store to the opened file atomically. False (and a log line) when no file is
    // open or the write fails; the old file is then untouched.
    bool Save();

    // The entries of a preference file's bytes, or no value and `error` saying what is wrong.
    static std::optional<Entries> ParseFile(std::string_view bytes, std::string* error = nullptr);

    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

private:
    std::filesystem::path file_;
    Entries entries_;
};

} // namespace tavimo::engine
