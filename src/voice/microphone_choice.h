#pragma once

#include <string>

#include "engine/audio/microphone.h"

namespace MERAK::LQ {

// The learner's choice of recording device, kept in "persist.settings.microphone" (a device name;
// empty: the system's default) and shown by the settings through "runtime.microphone.default".
// Main thread only.
struct MicrophoneChoice {
    // True while the system's default is the choice (the settings then name it so, not a device).
    static constexpr const char* IS_DEFAULT = "runtime.microphone.default";

    // Gives `microphone` the chosen device for its next start and publishes IS_DEFAULT.
    static void Apply(tavimo::engine::audio::Microphone& microphone);

    // Chooses the device after the current one among the system's default and the devices the
    // microphone lists, in that order and round again, and restarts the capture on it. Refused
    // (false, with a log line) while a recording is under way.
    static bool Next(tavimo::engine::audio::Microphone& microphone);
};

} // namespace MERAK::LQ
