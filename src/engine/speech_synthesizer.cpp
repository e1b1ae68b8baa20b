/*
 * Turns text or phoneme mnemonics into mono samples with a start and end time for each
 * whitespace-separated word. Under one shared lock, Run selects the voice, sets rate and pitch and
 * lets eSpeak synthesise synchronously, while a callback gathers samples and word events into a
 * local buffer reached through a global pointer. Once the lock is released, the samples are
 * converted to the app's format and the text is split into tokens counted in eSpeak's character
 * positions. Events are matched to tokens by position, and each word's end is pulled back over the
 * silence after it.
 */
#include "engine/speech_synthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

#include <espeak-ng/speak_lib.h>

#include "engine/audio_file.h"

namespace tavimo::engine {
namespace {

std::mutex& EspeakLock() {
    static std::mutex lock;
    return lock;
}

// What one synthesis collects from eSpeak's callback.
struct Collected {
    std::vector<short> samples;
    std::vector<std::pair<int, int>> word_events; // (text position, 1-based character; milliseconds)
};

// The synthesis in progress; set and cleared with the lock held, as eSpeak calls back synchronously.
Collected* g_collecting = nullptr;

// eSpeak hands over the audio in several chunks, so each call appends to what is there. Returning
// 0 tells it to continue with the synthesis.
int OnSynth(short* wav, int count, espeak_EVENT* events) {
    if (g_collecting == nullptr) return 0;
    // The call that closes a synthesis passes a null wav, so samples and events are handled
    // independently.
    if (wav != nullptr && count > 0)
        g_collecting->samples.insert(g_collecting->samples.end(), wav, wav + count);
    for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type == espeakEVENT_WORD)
            g_collecting->word_events.emplace_back(e->text_position, e->audio_position);
    }
    return 0;
}

// Called with the lock held. Returns eSpeak's output sample rate.
int EnsureInitialised() {
    // Stays 0 until a start succeeds: a failed start is tried again on the next call, a successful
    // one is not repeated.
    static int rate = 0;
    if (rate > 0) return rate;
    // In synchronous mode espeak_Synth returns only after the last callback, which is what lets
    // g_collecting point at a local of Run.
    rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate <= 0) {
        rate = 0;
        throw std::runtime_error("eSpeak NG cannot start (is espeak-ng-data installed?)");
    }
    espeak_SetSynthCallback(OnSynth);
    return rate;
}

// Called with the lock held, after initialisation. eSpeak NG takes a voice name with a variant
// ("en-us+f2") whatever follows the "+", and speaks an unknown variant in the voice's own timbre, so a
// misspelt variant would pass for another timbre unnoticed.
bool KnownVariant(const std::string& voice) {
    const auto plus = voice.find('+');
    if (plus == std::string::npos) return true;
    // Filled once, at the first voice name containing a "+", so eSpeak must already be initialised
    // by then.
    static const std::set<std::string> variants = [] {
        std::set<std::string> names;
        espeak_VOICE wanted;
        std::memset(&wanted, 0, sizeof wanted);
        wanted.languages = "variant";
        constexpr std::string_view kFolder = "!v/";
        for (const espeak_VOICE** listed = espeak_ListVoices(&wanted); listed && *listed; ++listed) {
            const std::string_view id = (*listed)->identifier ? (*listed)->identifier : "";
            // The identifier "!v/f2" is stored as "f2", the part that follows the "+" in
            // "en-us+f2".
            if (id.starts_with(kFolder)) names.emplace(id.substr(kFolder.size()));
        }
        return names;
    }();
    return variants.contains(voice.substr(plus + 1));
}

// Whitespace-separated tokens with their character spans (in code points, as eSpeak counts).
struct Token {
    std::string text;
    int first_char = 0; // 1-based
    int end_char = 0;   // one past the last
};

// `offset` is the number of characters eSpeak reads before `text`. With offset 0, "hé yo" gives
// the spans [1, 3) and [4, 6), as the two bytes of "é" count once; with offset 2 they become [3,
// 5) and [6, 8).
std::vector<Token> Tokens(std::string_view text, int offset) {
    std::vector<Token> tokens;
    int position = offset;
    Token current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool continuation = (byte & 0xC0) == 0x80;
        if (!continuation) ++position;
        const bool space = byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
        if (space) {
            if (!current.text.empty()) tokens.push_back(std::move(current));
            // A moved-from string has unspecified content, so the token is reset before it
            // collects the next word.
            current = Token{};
            continue;
        }
        if (current.text.empty()) current.first_char = position;
        current.text.push_back(text[i]);
        current.end_char = position + 1;
    }
    if (!current.text.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// Pulls a word's end back over the quiet tail before the next word, in 10 ms steps.
double TrimSilence(const std::vector<float>& samples, double start, double end) {
    constexpr int kStep = kSampleRate / 100;
    auto index = [&](double seconds) {
        // Times past the end map to samples.size(), which keeps the energy loop inside the buffer.
        return std::clamp<std::size_t>(static_cast<std::size_t>(seconds * kSampleRate), 0, samples.size());
    };
    std::size_t first = index(start);
    std::size_t last = index(end);
    // Stops while some audio is left, so a word that is quiet throughout keeps a length above
    // zero: with 10 ms steps, a silent 30 ms span shrinks to 10 ms. The bound also keeps last -
    // kStep from going below first.
    while (last > first + kStep) {
        double energy = 0.0;
        for (std::size_t i = last - kStep; i < last; ++i)
            energy += samples[i] * samples[i];
        // Root mean square of the step; samples run from -1 to 1, so the limit is one hundredth of
        // full scale.
        if (std::sqrt(energy / kStep) > 0.01) break;
        last -= kStep;
    }
    return static_cast<double>(last) / kSampleRate;
}

} // namespace

SpeechSynthesizer& SpeechSynthesizer::Instance() {
    static SpeechSynthesizer instance;
    return instance;
}

SynthesizedSpeech SpeechSynthesizer::Speak(std::string_view text, const SpeechOptions& options) {
    return Run(text, text, 0, false, options);
}

SynthesizedSpeech SpeechSynthesizer::SpeakPhonemes(std::string_view phonemes, const SpeechOptions& options) {
    const std::string input = "[[" + std::string(phonemes) + "]]";
    // The tokens come from the bare mnemonics, but eSpeak also counts the two opening brackets:
    // the first mnemonic is its character 3, hence the offset of 2.
    return Run(input, phonemes, 2, true, options);
}

SynthesizedSpeech SpeechSynthesizer::Run(std::string_view input, std::string_view words_text, int word_offset,
                                         bool phonemes, const SpeechOptions& options) {
    Collected collected;
    int rate = 0;
    {
        // Voice, parameters and g_collecting are global, so the lock spans everything from
        // initialisation to the end of the synthesis. The conversion and timing below use only
        // local data and run without it.
        std::lock_guard<std::mutex> hold(EspeakLock());
        rate = EnsureInitialised();
        if (!KnownVariant(options.voice) || espeak_SetVoiceByName(options.voice.c_str()) != EE_OK) {
            throw std::runtime_error("eSpeak NG has no voice \"" + options.voice + "\"");
        }
        espeak_SetParameter(espeakRATE, options.words_per_minute, 0);
        espeak_SetParameter(espeakPITCH, std::clamp(options.pitch, 0, 100), 0);
        const std::string text(input);
        const unsigned flags = espeakCHARS_UTF8 | (phonemes ? espeakPHONEMES : 0);
        g_collecting = &collected;
        const espeak_ERROR status =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
        // Cleared before the status is checked, so the throw cannot leave the pointer aimed at a
        // destroyed local.
        g_collecting = nullptr;
        if (status != EE_OK) throw std::runtime_error("eSpeak NG failed to synthesise the text");
    }
    std::vector<float> raw(collected.samples.size());
    std::transform(collected.samples.begin(), collected.samples.end(), raw.begin(),
                   [](short s) { return static_cast<float>(s) / 32768.0f; });
    SynthesizedSpeech speech;
    speech.samples = ToAppFormat(raw, 1, rate).samples;
    const double total = static_cast<double>(speech.samples.size()) / kSampleRate;

    // eSpeak reports where words start; a token may produce several spoken words ("3.5") or none.
    const std::vector<Token> tokens = Tokens(words_text, word_offset);
    // -1 marks a token for which no word event arrived.
    std::vector<double> starts(tokens.size(), -1.0);
    for (const auto& [position, ms] : collected.word_events) {
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            if (position >= tokens[t].first_char && position < tokens[t].end_char) {
                // The first event inside a token wins, so the later spoken words of "3.5" do not
                // move its start.
                if (starts[t] < 0) starts[t] = std::min(total, ms / 1000.0);
                break;
            }
        }
    }
    double previous_end = 0.0;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        // A token that was not spoken keeps this zero-length span at the previous word's end, so
        // there is still one timing per token.
        WordTiming timing{tokens[t].text, previous_end, previous_end};
        if (starts[t] >= 0) {
            // The word may last until the next token that was spoken, or to the end of the audio.
            // With starts 0.2, none and 0.9, the first word is trimmed back from 0.9; if it ends
            // at 0.7, the second gets 0.7 to 0.7.
            double next = total;
            for (std::size_t u = t + 1; u < tokens.size(); ++u) {
                if (starts[u] >= 0) {
                    next = starts[u];
                    break;
                }
            }
            // Never earlier than the previous end, so the timings are in order and do not overlap.
            timing.start = std::max(starts[t], previous_end);
            timing.end = std::max(timing.start, TrimSilence(speech.samples, timing.start, next));
        }
        previous_end = timing.end;
        speech.words.push_back(std::move(timing));
    }
    return speech;
}

} // namespace tavimo::engine
