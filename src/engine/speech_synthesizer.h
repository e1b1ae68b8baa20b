#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavimo::engine {

// Where one word of the input text is heard in synthesised audio, in seconds.
struct WordTiming {
    std::string word; // the whitespace-separated token of the input, as written
    double start = 0.0;
    double end = 0.0;
};

// 16 kHz mono float samples with one timing per whitespace-separated word of the input, in order.
struct SynthesizedSpeech {
    std::vector<float> samples;
    std::vector<WordTiming> words;
};

struct SpeechOptions {
    std::string voice = "en-us";
    int words_per_minute = 160;
    int pitch = 50; // 0 to 100
};

// Text to speech with eSpeak NG (Debian's espeak-ng-data). eSpeak NG keeps global state and is not
// reentrant, so every call is serialised on one lock; any thread may call.
class SpeechSynthesizer {
public:
    static SpeechSynthesizer& Instance();

    // Speaks plain text. Throws std::runtime_error when eSpeak NG is unavailable or the voice unknown.
    SynthesizedSpeech Speak(std::string_view text, const SpeechOptions& options = {});

    // Speaks eSpeak phoneme mnemonics (what goes inside eSpeak's "[[...]]" input, e.g. "h@l'oU"),
    // for making speech with a chosen, possibly accented, pronunciation. Words are separated by spaces.
    SynthesizedSpeech SpeakPhonemes(std::string_view phonemes, const SpeechOptions& options = {});

private:
    SpeechSynthesizer() = default;
    SynthesizedSpeech Run(std::string_view input, std::string_view words_text, int word_offset, bool phonemes,
                          const SpeechOptions& options);
};

} // namespace tavimo::engine
