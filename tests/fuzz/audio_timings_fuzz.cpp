// The word timing table is read from a shipped file; a damaged one must give a table of what it
// holds (or none), never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "views/audio_timings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto table = MERAK::LQ::views::AudioTimings::Parse(text, &error)) {
        for (const auto& [id, times] : *table) {
            for (const auto& time : times)
                (void)(time.end - time.start);
        }
    }
    return 0;
}
