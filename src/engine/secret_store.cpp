/*
 * Keeps named texts in memory and in a JSON file written with owner-only permissions. Open loads
 * the file after tightening its mode; Set and Erase change a copy of the map and hand it to
 * SaveWith, which writes the file first and adopts the copy only if that succeeded. Memory
 * therefore keeps the old contents when a write fails. Open has to come before Set, as SaveWith
 * returns false without a file name.
 */
#include "engine/secret_store.h"

#include <system_error>

#include <sys/stat.h>

#include "engine/bounded_json.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "engine/unreadable_file.h"
#include "engine/utf8.h"

namespace tavimo::engine {
namespace {

constexpr const char* kFormat = "tavimo-secrets";
constexpr int kVersion = 1;
constexpr int kMaxDepth = 3;
constexpr mode_t kOwnerOnly = 0600;

std::optional<std::map<std::string, std::string>> ParseSecrets(std::string_view text, std::string& error) {
    auto document = ParseBoundedJson(text, kMaxDepth, &error);
    if (!document) return std::nullopt;
    // find is called only on an object; any other document, an array say, takes end() and fails
    // the next test.
    auto format = document->is_object() ? document->find("format") : document->end();
    if (format == document->end() || !format->is_string() || *format != kFormat) {
        error = "not a secret file";
        return std::nullopt;
    }
    auto version = document->find("version");
    if (version == document->end() || !version->is_number_integer() || *version != kVersion) {
        error = "unknown version";
        return std::nullopt;
    }
    auto secrets = document->find("secrets");
    if (secrets == document->end() || !secrets->is_object()) {
        error = "no secrets";
        return std::nullopt;
    }
    std::map<std::string, std::string> result;
    for (const auto& [key, value] : secrets->items()) {
        if (!value.is_string()) {
            // Only the key is named: the value may be a secret.
            error = "secret \"" + key + "\" is not a text";
            return std::nullopt;
        }
        result[key] = value.get<std::string>();
    }
    return result;
}

} // namespace

std::optional<std::map<std::string, std::string>> SecretStore::ParseFile(std::string_view bytes,
                                                                         std::string* error) {
    // A local text lets ParseSecrets give its reason although the caller may pass null; the
    // caller's text changes only on failure.
    std::string why;
    auto secrets = ParseSecrets(bytes, why);
    if (!secrets && error != nullptr) *error = why;
    return secrets;
}

SecretStore& SecretStore::Instance() {
    static SecretStore instance;
    return instance;
}

void SecretStore::Open(std::filesystem::path file) {
    file_ = std::move(file);
    secrets_.clear();
    std::error_code ec;
    // No file yet is a normal start: file_ stays set, and the first successful Set creates the
    // file.
    if (!std::filesystem::exists(file_, ec)) return;
    struct stat info {};
    // 0077 masks the rights of group and others: 0644 & 0077 = 0044, so the mode is changed to
    // 0600, while 0600 itself gives 0 and is left alone. A failed chmod is logged and loading goes
    // on.
    if (::stat(file_.c_str(), &info) == 0 && (info.st_mode & 0077) != 0) {
        if (::chmod(file_.c_str(), kOwnerOnly) != 0) {
            LogWarning("Secrets: cannot restrict " + file_.string() + " to its owner");
        }
    }
    std::string error;
    auto text = ReadWholeFile(file_, kMaxFileBytes, &error);
    // error holds the reason from whichever step failed, reading or parsing.
    auto secrets = text ? ParseFile(*text, &error) : std::nullopt;
    if (!secrets) {
        // Kept (still readable by its owner only), not overwritten by the next sign-in.
        SetAsideUnreadableFile(file_, "Secrets", error, "the secrets start empty");
        return;
    }
    secrets_ = std::move(*secrets);
}

std::optional<std::string> SecretStore::Get(const std::string& key) const {
    auto found = secrets_.find(key);
    if (found == secrets_.end()) return std::nullopt;
    return found->second;
}

bool SecretStore::Set(const std::string& key, const std::string& value) {
    // The JSON library's dump throws on text that is not valid UTF-8, so such input is refused
    // before SaveWith.
    if (!IsValidUtf8(key) || !IsValidUtf8(value)) {
        LogError("Secrets: refusing a key or value that is not valid UTF-8");
        return false;
    }
    auto changed = secrets_;
    changed[key] = value;
    return SaveWith(changed);
}

bool SecretStore::Erase(const std::string& key) {
    auto changed = secrets_;
    // A key that is not there counts as erased, and the file is not written.
    if (changed.erase(key) == 0) return true;
    return SaveWith(changed);
}

bool SecretStore::SaveWith(const std::map<std::string, std::string>& secrets) {
    if (file_.empty()) {
        LogError("Secrets: cannot save, no file is open");
        return false;
    }
    nlohmann::json document = {{"format", kFormat}, {"version", kVersion}, {"secrets", secrets}};
    std::string bytes = document.dump();
    std::string error;
    // The mode is passed because the default of 0644 would let others read the file.
    if (!WriteFileAtomically(file_, bytes, &error, kOwnerOnly)) {
        LogError("Secrets: cannot save " + file_.string() + ": " + error);
        return false;
    }
    secrets_ = secrets;
    return true;
}

} // namespace tavimo::engine
