#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavimo::engine {

// The model audio of the app, generated on first use and kept in a cache folder (in the learner's data
// folder): "Generated/" + prompt id, the prompt spoken by eSpeak NG with an en-US voice (16 kHz mono),
// and "Phonemes/" + raw ARPAbet token + "_Male", one phoneme spoken alone (with a neutral vowel after
// the sounds that cannot stand alone). The word timings of every generated prompt go to
// "Generated/audio_timings.json" in the cache: a JSON object from prompt id to an array of
// {"start", "end"} in seconds, one per whitespace-separated word of the prompt text.
//
// Audio shipped in the assets folder (engine::Resources, ".wav" or ".ogg") always wins over the cache.
// Main thread, or one thread at a time.
class ModelAudio {
public:
    // The text of a prompt id, none when there is no such prompt (the app reads the lessons sheet).
    using PromptText = std::function<std::optional<std::string>(std::string_view id)>;

    ModelAudio(std::filesystem::path cache_folder, PromptText prompt_text);

    // The audio file of a resource name, generating and caching it when it is missing and can be made.
    // None for names that are neither "Generated/" + a known prompt id nor "Phonemes/" + a known token +
    // "_Male", for names that could reach outside the cache (separators, ".."), and when synthesis
    // fails (logged).
    std::optional<std::filesystem::path> Find(std::string_view name);

    // Whether the audio of `name` exists already (shipped or cached), without generating it.
    bool Has(std::string_view name) const;

    // The word timings of a prompt id as stored in the cache's timing file ("start"/"end" objects);
    // none when the prompt has not been generated.
    std::optional<nlohmann::json> Timings(std::string_view id) const;

    // Timings are written after every generated prompt unless batching is on; a batch writes them at
    // Flush (and the destructor flushes what is left).
    void SetBatching(bool batching) { batching_ = batching; }
    bool Flush();
    ~ModelAudio();

    ModelAudio(const ModelAudio&) = delete;
    ModelAudio& operator=(const ModelAudio&) = delete;

    // The cache folder inside a learner's data folder.
    static std::filesystem::path CacheFolder(const std::filesystem::path& data_folder) {
        return data_folder / "model_audio";
    }
    // "Phonemes/" + token + "_Male" for every ARPAbet phoneme, in a fixed order.
    static std::vector<std::string> PhonemeNames();
    // The eSpeak NG phoneme input that speaks one raw ARPAbet token alone; none for unknown tokens.
    static std::optional<std::string> SpeakablePhoneme(std::string_view token);

private:
    std::filesystem::path CachePath(std::string_view name) const;
    bool Generate(std::string_view name, const std::filesystem::path& target);

    std::filesystem::path cache_folder_;
    PromptText prompt_text_;
    nlohmann::json timings_ = nlohmann::json::object();
    bool batching_ = false;
    bool unsaved_ = false;
};

}  // namespace tavimo::engine
