/*
 * Find turns a resource name into an audio file: a shipped file first, then a cached one, then a
 * newly synthesized one made by Generate. The constructor loads the saved word timings, Generate
 * adds to them for prompts, and Flush writes them back as one file. The unsaved_ flag links these
 * steps, so an unchanged set is not written again. Phonemes take the same route to a WAV file but
 * have no timings.
 */
#include "engine/model_audio.h"

#include <array>
#include <utility>

#include "engine/audio_file.h"
#include "engine/bounded_json.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/safe_file.h"
#include "engine/speech_synthesizer.h"

namespace tavimo::engine {
namespace {

constexpr std::string_view kPromptPrefix = "Generated/";
constexpr std::string_view kPhonemePrefix = "Phonemes/";
constexpr std::string_view kPhonemeSuffix = "_Male";
constexpr std::string_view kTimingsFile = "Generated/audio_timings.json";
constexpr std::size_t kMaxTimingsBytes = 64u * 1024u * 1024u;

// Both views point at string literals in the table below, so they stay valid for the whole run.
struct PhonemeSound {
    std::string_view token;
    std::string_view espeak;
};

// eSpeak NG's English phoneme mnemonics for each ARPAbet phoneme. Stops, affricates, glides and H make
// no sound of their own, so they are followed by a short neutral vowel (eSpeak's schwa "@").
constexpr std::array<PhonemeSound, 39> kPhonemeSounds = {{
    {"AA", "'A:"},  {"AE", "'a"},   {"AH", "'V"},   {"AO", "'O:"},  {"AW", "'aU"},  {"AY", "'aI"},
    {"B", "b@"},    {"CH", "tS@"},  {"D", "d@"},    {"DH", "D"},    {"EH", "'E"},   {"ER", "'3:"},
    {"EY", "'eI"},  {"F", "f"},     {"G", "g@"},    {"HH", "h@"},   {"IH", "'I"},   {"IY", "'i:"},
    {"JH", "dZ@"},  {"K", "k@"},    {"L", "l"},     {"M", "m"},     {"N", "n"},     {"NG", "N"},
    {"OW", "'oU"},  {"OY", "'OI"},  {"P", "p@"},    {"R", "r@"},    {"S", "s"},     {"SH", "S"},
    {"T", "t@"},    {"TH", "T"},    {"UH", "'U"},   {"UW", "'u:"},  {"V", "v"},     {"W", "w@"},
    {"Y", "j@"},    {"Z", "z"},     {"ZH", "Z"},
}};

// Prompt ids come from content sheets; none may name a path outside the cache.
bool IsPlainId(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    // The explicit length 3 makes the NUL character part of the forbidden set; without it the view
    // would end at the backslash. Thus "intro" passes, while "a/b" is refused.
    return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

ModelAudio::ModelAudio(std::filesystem::path cache_folder, PromptText prompt_text)
    : cache_folder_(std::move(cache_folder)), prompt_text_(std::move(prompt_text)) {
    std::string error;
    std::optional<std::string> text = ReadWholeFile(cache_folder_ / kTimingsFile, kMaxTimingsBytes, &error);
    if (!text) return;  // nothing generated yet
    std::optional<nlohmann::json> parsed = ParseBoundedJson(*text, 4, &error);
    if (!parsed || !parsed->is_object()) {
        LogWarning("Model audio: the timing file is not a JSON object and starts afresh: " + error);
        return;
    }
    // Keep only well-formed entries: an array of objects with numeric start and end.
    for (auto& [id, words] : parsed->items()) {
        // An entry is taken or dropped as a whole, so one bad word discards that prompt's timings
        // but leaves the other prompts alone. An empty array counts as well formed.
        if (!words.is_array()) continue;
        bool sound = true;
        for (const nlohmann::json& word : words) {
            // The order matters: a word must be known to be an object holding both keys before the
            // const [] lookups, which may not be used on a missing key.
            sound = sound && word.is_object() && word.contains("start") && word.contains("end") &&
                    word["start"].is_number() && word["end"].is_number();
        }
        if (sound) timings_[id] = std::move(words);
    }
}

ModelAudio::~ModelAudio() { Flush(); }

std::vector<std::string> ModelAudio::PhonemeNames() {
    std::vector<std::string> names;
    for (const PhonemeSound& sound : kPhonemeSounds) {
        names.push_back(std::string(kPhonemePrefix) + std::string(sound.token) + std::string(kPhonemeSuffix));
    }
    return names;
}

// The match is exact, including letter case: "AA" gives "'A:", while "aa" or a token with a stress
// digit such as "AA1" gives none.
std::optional<std::string> ModelAudio::SpeakablePhoneme(std::string_view token) {
    for (const PhonemeSound& sound : kPhonemeSounds) {
        if (sound.token == token) return std::string(sound.espeak);
    }
    return std::nullopt;
}

std::filesystem::path ModelAudio::CachePath(std::string_view name) const {
    // The extension is appended to the text, not set through the path, so a dot in an id survives:
    // "Generated/a.b" becomes "Generated/a.b.wav".
    return cache_folder_ / (std::string(name) + ".wav");
}

bool ModelAudio::Has(std::string_view name) const {
    if (Resources::Instance().Find(name, {".wav", ".ogg"})) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(CachePath(name), ec);
}

std::optional<std::filesystem::path> ModelAudio::Find(std::string_view name) {
    // Shipped audio is looked up before the name is checked, so it may have a name outside the two
    // generated families.
    if (auto shipped = Resources::Instance().Find(name, {".wav", ".ogg"})) return shipped;
    std::string_view id;
    if (name.starts_with(kPromptPrefix)) {
        id = name.substr(kPromptPrefix.size());
    } else if (name.starts_with(kPhonemePrefix) && name.ends_with(kPhonemeSuffix)) {
        // For "Phonemes/AA_Male" this keeps 16 - 9 - 5 = 2 characters, "AA". The subtraction
        // cannot go below zero, because the prefix ends in a slash and the suffix has none, so
        // they cannot overlap. "Phonemes/_Male" gives an empty id, which IsPlainId refuses.
        id = name.substr(kPhonemePrefix.size(), name.size() - kPhonemePrefix.size() - kPhonemeSuffix.size());
    } else {
        return std::nullopt;
    }
    if (!IsPlainId(id)) return std::nullopt;
    std::filesystem::path target = CachePath(name);
    std::error_code ec;
    // An existing file is returned by name alone, without comparing it with the current prompt
    // text.
    if (std::filesystem::is_regular_file(target, ec)) return target;
    if (!Generate(name, target)) return std::nullopt;
    return target;
}

// Relies on Find having checked the name's form, since it cuts off the prefix and suffix without
// testing them again. An unknown token or a missing text returns false silently; an exception from
// synthesis or writing is logged and also becomes false.
bool ModelAudio::Generate(std::string_view name, const std::filesystem::path& target) {
    try {
        if (name.starts_with(kPhonemePrefix)) {
            std::string_view token =
                name.substr(kPhonemePrefix.size(), name.size() - kPhonemePrefix.size() - kPhonemeSuffix.size());
            std::optional<std::string> phonemes = SpeakablePhoneme(token);
            if (!phonemes) return false;
            SynthesizedSpeech speech = SpeechSynthesizer::Instance().SpeakPhonemes(*phonemes);
            WriteWavFile(target, speech.samples);
            return true;
        }
        std::string id(name.substr(kPromptPrefix.size()));
        // Calling an empty std::function would throw, so a missing callback is treated like an
        // unknown prompt.
        std::optional<std::string> text = prompt_text_ ? prompt_text_(id) : std::nullopt;
        if (!text || text->empty()) return false;
        SynthesizedSpeech speech = SpeechSynthesizer::Instance().Speak(*text);
        // The audio is written before the timings are recorded, so a write that throws adds no
        // timings for it.
        WriteWavFile(target, speech.samples);
        nlohmann::json words = nlohmann::json::array();
        for (const WordTiming& word : speech.words) words.push_back({{"start", word.start}, {"end", word.end}});
        timings_[id] = std::move(words);
        unsaved_ = true;
        // The result is ignored because the audio itself is ready. If saving fails, unsaved_ stays
        // set and the next Flush tries again.
        if (!batching_) Flush();
        return true;
    } catch (const std::exception& failure) {
        LogError("Model audio: cannot make " + std::string(name) + ": " + failure.what());
        return false;
    }
}

// The caller gets its own copy, so changing it does not alter what Flush writes.
std::optional<nlohmann::json> ModelAudio::Timings(std::string_view id) const {
    auto found = timings_.find(std::string(id));
    if (found == timings_.end()) return std::nullopt;
    return *found;
}

bool ModelAudio::Flush() {
    if (!unsaved_) return true;
    std::string error;
    if (!WriteFileAtomically(cache_folder_ / kTimingsFile, timings_.dump(), &error)) {
        LogError("Model audio: cannot save the word timings: " + error);
        return false;
    }
    // Cleared only after a successful write, so a failed save is still pending for a later call or
    // the destructor.
    unsaved_ = false;
    return true;
}

}  // namespace tavimo::engine
