#pragma once

#include <string>

namespace MERAK::LQ {

// What the services tell remote endpoints about this device. Main thread only.
class DeviceIdentity {
public:
    // A random identifier made on first use and kept in the device preference store, so it stays the
    // same across runs of one install (32 lower-case hexadecimal digits).
    static std::string UniqueIdentifier();
    // The system and machine name ("Linux x86_64").
    static std::string ModelName();
    // The system language's English name in lower case ("english", "spanish"), from the locale
    // variables; "english" when none is set or the language is not one the content knows.
    static std::string SystemLanguageName();

    static constexpr const char* kPreferenceKey = "device.unique_identifier";
};

} // namespace MERAK::LQ
