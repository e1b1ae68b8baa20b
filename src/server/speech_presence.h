#pragma once

#include <cstdint>
#include <span>

namespace tavimo::server {

// What a recording shows of speech, frame by frame (25 ms frames every 10 ms of 16 kHz audio).
struct SpeechEvidence {
    int frames = 0;
    int loud_frames = 0;   // well above the recording's own floor and above room noise
    int voiced_frames = 0; // loud, and repeating itself at a pitch of voice
    double spectral_change =
        0.0; // how far the spectrum's shape moves over 50 ms of voice (90th percentile), in dB
};

// Looks for speech before any decoding: silence has no loud frames, noise no pitch, and a
// tone (or any steady sound) a spectrum that never changes shape, where speech moves from sound to
// sound several times a second. Any thread may call.
SpeechEvidence ExamineSpeech(std::span<const std::int16_t> audio);

// Whether the evidence holds speech: enough voiced frames whose spectrum moves.
bool HoldsSpeech(const SpeechEvidence& evidence);

} // namespace tavimo::server
