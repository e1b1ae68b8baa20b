/*
 * Finds the start and end time of each word of a prompt. GetTimings looks in a cached table parsed
 * from the shipped resource and, when the prompt is not there, asks the model audio source for
 * generated timings. Both sources go through ReadWords, so they obey the same rules for a valid
 * entry.
 */
#include "views/audio_timings.h"

#include <filesystem>

#include "engine/bounded_json.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "views/model_audio_source.h"

namespace MERAK::LQ::views {
namespace {

// One bad word rejects the whole list, as a shortened one would no longer line up with the
// prompt's words. An empty array is valid and gives an empty list.
std::optional<std::vector<AudioTimings::AudioTime>> ReadWords(const nlohmann::json& words) {
    if (!words.is_array()) return std::nullopt;
    std::vector<AudioTimings::AudioTime> times;
    for (const nlohmann::json& word : words) {
        if (!word.is_object()) return std::nullopt;
        auto start = word.find("start");
        auto end = word.find("end");
        if (start == word.end() || end == word.end() || !start->is_number() || !end->is_number())
            return std::nullopt;
        times.push_back({start->get<float>(), end->get<float>()});
    }
    return times;
}

// A missing resource passes silently and an unreadable one is logged. Both give an empty table, so
// lookups go on to the generated timings.
AudioTimings::Table ReadShipped() {
    std::optional<std::string> text = tavimo::engine::Resources::Instance().LoadText(AudioTimings::kResource);
    if (!text) return {};
    std::string error;
    std::optional<AudioTimings::Table> parsed = AudioTimings::Parse(*text, &error);
    if (!parsed) {
        tavimo::engine::LogError(std::string("AudioTimings: ") + AudioTimings::kResource +
                                 " is unreadable: " + error);
        return {};
    }
    return *parsed;
}

// The table of the assets folder in use: read again when the folder changes, so that it never
// answers with the timings of another folder's prompts.
const AudioTimings::Table& Shipped() {
    static std::optional<std::filesystem::path> readFrom;
    static AudioTimings::Table table;
    const std::filesystem::path& root = tavimo::engine::Resources::Instance().Root();
    // readFrom starts without a value, so the first call always reads. It is set after a failed
    // read too, which is therefore not repeated until the folder changes.
    if (readFrom != root) {
        table = ReadShipped();
        readFrom = root;
    }
    return table;
}

} // namespace

std::optional<AudioTimings::Table> AudioTimings::Parse(std::string_view json, std::string* error) {
    std::optional<nlohmann::json> parsed = tavimo::engine::ParseBoundedJson(json, 4, error);
    if (!parsed) return std::nullopt;
    if (!parsed->is_object()) {
        if (error) *error = "the timings are not a JSON object";
        return std::nullopt;
    }
    Table table;
    for (const auto& [id, words] : parsed->items()) {
        // A faulty entry costs only its own prompt; the rest of the table stays usable.
        if (auto times = ReadWords(words)) table.emplace(id, std::move(*times));
    }
    return table;
}

std::optional<std::vector<AudioTimings::AudioTime>> AudioTimings::GetTimings(std::string_view id) {
    const Table& shipped = Shipped();
    if (auto found = shipped.find(id); found != shipped.end()) return found->second;
    tavimo::engine::ModelAudio& audio = ModelAudioSource::Instance();
    // This must come before Timings(), since the timings are written when the audio is made.
    if (!audio.Find("Generated/" + std::string(id))) return std::nullopt;
    std::optional<nlohmann::json> generated = audio.Timings(id);
    if (!generated) return std::nullopt;
    return ReadWords(*generated);
}

} // namespace MERAK::LQ::views
