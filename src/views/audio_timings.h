#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ::views {

// When each word of a prompt is spoken in its model audio. The shipped table is the resource
// "Generated/audio_timings" (a JSON object from prompt id to an array of {"start", "end"} in seconds,
// one per word), read on first use from the assets folder in use (again when that folder changes); prompts it
// does not list take the timings written when their model audio was synthesised. Main thread only.
class AudioTimings {
public:
    struct AudioTime {
        float start = 0;
        float end = 0;
        friend bool operator==(const AudioTime&, const AudioTime&) = default;
    };
    using Table = std::map<std::string, std::vector<AudioTime>, std::less<>>;

    // The timings of prompt `id`, making its model audio first when it has none yet; none when the
    // prompt has no audio.
    static std::optional<std::vector<AudioTime>> GetTimings(std::string_view id);

    // Reads a timing table. A prompt whose entry is not an array of objects with numeric "start" and
    // "end" is left out; a text that is not a JSON object gives no table and `error` says why.
    static std::optional<Table> Parse(std::string_view json, std::string* error = nullptr);

    static constexpr const char* kResource = "Generated/audio_timings";
};

} // namespace MERAK::LQ::views
