// The acoustic model's transition matrices, read from the model folder at server start. A file must
// be refused with a message, never crash or hang; one that is taken must give every matrix a real
// length of at least a frame per state.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "server/transition_matrices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto matrices = tavimo::server::TransitionMatrices::Parse(bytes);
        if (matrices.Count() <= 0) __builtin_trap();
        for (int matrix = 0; matrix < matrices.Count(); ++matrix) {
            const double frames = matrices.ExpectedFrames(matrix);
            if (!std::isfinite(frames) || frames < 1.0) __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
