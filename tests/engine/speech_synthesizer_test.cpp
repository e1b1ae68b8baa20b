/*
 * Runs the shared SpeechSynthesizer on short texts and checks the samples it returns together with
 * the word timings. The timings are tested against the sound itself: Rms measures the loudness
 * between a word's start and end, so timings that point at silence fail. Other tests cover phoneme
 * input, calls from two threads, and voices with a variant.
 */
#include "engine/speech_synthesizer.h"

#include <cmath>
#include <thread>

#include <gtest/gtest.h>

namespace tavimo::engine {
namespace {

// Loudness between two times in seconds, at 16000 samples a second: 0.5 to 1.0 covers samples 8000
// to 15999. The end is cut to the length of the sound.
double Rms(const std::vector<float>& samples, double start, double end) {
    const auto first = static_cast<std::size_t>(start * 16000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(end * 16000));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i)
        sum += samples[i] * samples[i];
    // An empty range gives 0 instead of dividing by zero, and so fails the loudness checks.
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

TEST(SpeechSynthesizerTest, TimesEveryWordOfTheText) {
    const SynthesizedSpeech speech = SpeechSynthesizer::Instance().Speak("Hello, how are you today?");
    ASSERT_EQ(speech.words.size(), 5u);
    EXPECT_EQ(speech.words[0].word, "Hello,");
    EXPECT_EQ(speech.words[4].word, "today?");
    const double total = static_cast<double>(speech.samples.size()) / 16000;
    EXPECT_GT(total, 0.8);
    double previous_end = 0.0;
    for (const WordTiming& word : speech.words) {
        // Gaps between words are allowed, overlaps are not.
        EXPECT_GE(word.start, previous_end) << word.word;
        EXPECT_GT(word.end, word.start) << word.word;
        EXPECT_LE(word.end, total) << word.word;
        EXPECT_GT(Rms(speech.samples, word.start, word.end), 0.02) << word.word; // speech, not silence
        previous_end = word.end;
    }
}

TEST(SpeechSynthesizerTest, SpeaksPhonemesAndServesSeveralThreads) {
    SynthesizedSpeech plain;
    SynthesizedSpeech phonemes;
    // Each thread writes a result of its own, and the join below comes before either is read.
    std::thread other([&] { phonemes = SpeechSynthesizer::Instance().SpeakPhonemes("h@l'oU w'3:ld"); });
    plain = SpeechSynthesizer::Instance().Speak("hello world");
    other.join();
    ASSERT_EQ(phonemes.words.size(), 2u);
    ASSERT_EQ(plain.words.size(), 2u);
    // More than half a second of sound.
    EXPECT_GT(phonemes.samples.size(), 8000u);
    EXPECT_GT(Rms(phonemes.samples, phonemes.words[1].start, phonemes.words[1].end), 0.02);
    EXPECT_THROW(SpeechSynthesizer::Instance().Speak("x", SpeechOptions{.voice = "no-such-voice"}),
                 std::runtime_error);
}

TEST(SpeechSynthesizerTest, SpeaksAVoiceInAnotherTimbreAndRefusesAnUnknownVariant) {
    const auto own = SpeechSynthesizer::Instance().Speak("hello");
    // The part after the plus sign picks the variant of the voice before it.
    const auto variant = SpeechSynthesizer::Instance().Speak("hello", SpeechOptions{.voice = "en-us+f2"});
    EXPECT_GT(variant.samples.size(), 4000u);
    EXPECT_NE(variant.samples, own.samples);
    // The variant "f2" exists, so "en-us+../f2" must be refused for its path; the empty variant is
    // refused too instead of falling back to the plain voice.
    for (const char* voice : {"en-us+no-such-variant", "en-us+", "en-us+../f2"})
        EXPECT_THROW(SpeechSynthesizer::Instance().Speak("x", SpeechOptions{.voice = voice}),
                     std::runtime_error)
            << voice;
}

} // namespace
} // namespace tavimo::engine
