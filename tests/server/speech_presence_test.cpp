/*
 * Pins the line between speech and other sound from both sides: generated silence, noise and tones
 * must not count as speech, while synthesised words must, loud or quiet. Each signal becomes
 * 16-bit samples through one helper, is examined, and the evidence is then judged. A failure
 * prints the voiced frames and spectral change behind the verdict.
 */
#include "server/speech_presence.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "engine/speech_synthesizer.h"

namespace tavimo::server {
namespace {

// Calls the generator once per sample in rising order, which the rumble case relies on because it
// carries its level from one sample to the next. Clamping comes before the cast, so peaks flatten
// instead of wrapping round to the opposite sign.
std::vector<std::int16_t> Make(std::size_t samples, const std::function<double(std::size_t)>& at) {
    std::vector<std::int16_t> audio(samples);
    for (std::size_t i = 0; i < samples; ++i)
        audio[i] = static_cast<std::int16_t>(std::clamp(std::lround(at(i)), -32767L, 32767L));
    return audio;
}

// Samples are taken at 16000 a second, so a 1000 Hz tone repeats every 16 samples.
double Sine(double hertz, std::size_t i) {
    return std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(i) / 16000.0);
}

TEST(SpeechPresenceTest, SilenceNoiseAndTonesHoldNoSpeech) {
    // The fixed seed repeats the same noise every run. The cases draw from this one generator in
    // turn, so adding or reordering a noisy case changes the noise in those after it.
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    double rumble = 0.0;
    struct Case {
        const char* what;
        std::vector<std::int16_t> audio;
    };
    // The beeps alternate 4000 samples of silence with 4000 of tone, a quarter of a second each,
    // so sound that starts and stops is covered as well as steady sound.
    const Case cases[] = {
        {"digital silence", std::vector<std::int16_t>(48000, 0)},
        {"room noise", Make(48000, [&](std::size_t) { return gauss(random) * 30; })},
        {"loud white noise", Make(48000, [&](std::size_t) { return gauss(random) * 5000; })},
        {"rumble", Make(48000, [&](std::size_t) { return rumble = 0.97 * rumble + gauss(random) * 600; })},
        {"220 Hz tone", Make(16000, [](std::size_t i) { return 10000 * Sine(220, i); })},
        {"1 kHz tone in room noise",
         Make(16000, [&](std::size_t i) { return 8000 * Sine(1000, i) + gauss(random) * 60; })},
        {"220 Hz square wave",
         Make(16000, [](std::size_t i) { return Sine(220, i) >= 0 ? 8000.0 : -8000.0; })},
        {"beeps", Make(32000, [](std::size_t i) { return (i / 4000) % 2 ? 10000 * Sine(440, i) : 0.0; })},
    };
    for (const Case& c : cases) {
        const SpeechEvidence evidence = ExamineSpeech(c.audio);
        EXPECT_FALSE(HoldsSpeech(evidence)) << c.what << ": " << evidence.voiced_frames
                                            << " voiced frames, change " << evidence.spectral_change;
    }
}

TEST(SpeechPresenceTest, SpeechIsHeardShortOrLongQuietOrLoud) {
    for (const char* text : {"oh", "no", "yes", "Hello", "she sells sea shells", "It was good for me"}) {
        // A gain of 0.1 is 20 dB down: a sample of 0.5 becomes about 1638 instead of 16384.
        for (double gain : {0.1, 1.0}) {
            const auto speech = engine::SpeechSynthesizer::Instance().Speak(text);
            const auto audio =
                Make(speech.samples.size(), [&](std::size_t i) { return speech.samples[i] * gain * 32767; });
            const SpeechEvidence evidence = ExamineSpeech(audio);
            EXPECT_TRUE(HoldsSpeech(evidence))
                << text << " at gain " << gain << ": " << evidence.voiced_frames << " voiced frames, change "
                << evidence.spectral_change;
        }
    }
}

} // namespace
} // namespace tavimo::server
