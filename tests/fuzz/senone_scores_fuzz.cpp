// The decoder's senone score log, read back after every utterance. A log must be refused with a
// message, never crash or hang; one that is taken must hold every score it claims.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "server/senone_scores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int senones = 1 + data[0] % 16;
    const std::string_view log(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const auto scores = tavimo::server::SenoneScores::Parse(log, senones);
        if (scores.Senones() != senones) __builtin_trap();
        volatile int sum = 0;
        for (int frame = 0; frame < scores.Frames(); ++frame)
            for (int senone = 0; senone < senones; ++senone)
                sum = sum + scores.At(frame, senone);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
