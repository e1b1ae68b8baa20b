#pragma once

#include <string>

namespace MERAK::LQ {

// Plays the sound of one phoneme ("Phonemes/" + the token without its stress digit + "_Male"), once,
// on a player of its own; a phoneme without a sound plays nothing. Main thread only.
class PhonemeAudioController {
public:
    static void Play(const std::string& token);
};

} // namespace MERAK::LQ
