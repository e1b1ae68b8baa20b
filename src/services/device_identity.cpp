/*
 * Supplies an identifier for the install, the machine's name and the system language's name. The
 * identifier comes from the preference store, or is made and saved there when none of the right
 * length is found; the other two are read from the system on each call.
 */
#include "services/device_identity.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <map>

#include <openssl/rand.h>

#include "engine/preference_store.h"

namespace MERAK::LQ {

std::string DeviceIdentity::UniqueIdentifier() {
    auto& preferences = tavimo::engine::PreferenceStore::Instance();
    std::string stored = preferences.GetString(kPreferenceKey);
    if (stored.size() == 32) return stored;
    unsigned char bytes[16] = {};
    // When the random source fails nothing is stored, so the caller gets an empty text and a later
    // call tries again.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    static const char digits[] = "0123456789abcdef";
    std::string made;
    for (unsigned char byte : bytes) {
        // The high half goes first: 0xA7 becomes "a7", and 16 bytes give the 32 digits checked
        // above.
        made += digits[byte >> 4];
        made += digits[byte & 15];
    }
    preferences.SetString(kPreferenceKey, made);
    preferences.Save();
    return made;
}

std::string DeviceIdentity::ModelName() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return std::string(names.sysname) + " " + names.machine;
}

std::string DeviceIdentity::SystemLanguageName() {
    static const std::map<std::string, std::string> kNames = {
        {"ar", "arabic"},  {"de", "german"},  {"en", "english"},    {"es", "spanish"}, {"fr", "french"},
        {"hi", "hindi"},   {"it", "italian"}, {"ja", "japanese"},   {"ko", "korean"},  {"pt", "portuguese"},
        {"ru", "russian"}, {"tr", "turkish"}, {"vi", "vietnamese"}, {"zh", "chinese"},
    };
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is set and not empty decides: "es_MX.UTF-8" in LC_ALL gives
        // "spanish" whatever LANG holds.
        if (value == nullptr || *value == '\0') continue;
        std::string code(value, 0, 2);
        auto found = kNames.find(code);
        return found != kNames.end() ? found->second : "english";
    }
    return "english";
}

} // namespace MERAK::LQ
