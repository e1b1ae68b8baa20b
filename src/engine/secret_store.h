#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavimo::engine {

// The platform's protected storage, for secrets such as the sign-in token: a separate JSON file
// readable by its owner only (mode 0600), saved at once on every change. Values never reach the log;
// log lines name the file and the key at most. Main thread only.
//
// File: {"format": "tavimo-secrets", "version": 1, "secrets": {"key": "value", ...}}.
class SecretStore {
public:
    static SecretStore& Instance();

    // Forgets what is in memory and loads `file`. A missing file gives an empty store; a bad one gives
    // an empty store and is set aside as NAME.unreadable-DATE (unreadable_file.h), so the next change
    // does not overwrite it. A file that others may read is tightened to 0600.
    void Open(std::filesystem::path file);

    std::optional<std::string> Get(const std::string& key) const;

    // Both save at once; false (and a log line) when no file is open, the write fails, or (Set) the key
    // or value is not valid UTF-8; the store in memory then keeps its previous content.
    bool Set(const std::string& key, const std::string& value);
    bool Erase(const std::string& key);

    // The secrets in a secret file's bytes, or no value and `error` saying what is wrong (naming keys,
    // never values).
    static std::optional<std::map<std::string, std::string>> ParseFile(std::string_view bytes,
                                                                       std::string* error = nullptr);

    static constexpr std::size_t kMaxFileBytes = 1024u * 1024u;

private:
    bool SaveWith(const std::map<std::string, std::string>& secrets);

    std::filesystem::path file_;
    std::map<std::string, std::string> secrets_;
};

} // namespace tavimo::engine
