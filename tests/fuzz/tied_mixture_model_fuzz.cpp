// The acoustic model's Gaussians (means, variances) and 8-bit mixture weights, read from the model
// folder at server start. The first byte says which reader gets the rest. A file must be refused
// with a message, never crash or hang; one that is taken must hold every value its counts promise.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string_view>

#include "server/tied_mixture_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] % 2 == 0) {
            const auto file = tavimo::server::GaussianFile::Parse(bytes, "means");
            const int length = std::accumulate(file.stream_lengths.begin(), file.stream_lengths.end(), 0);
            if (file.values.size() != static_cast<std::size_t>(file.codebooks) *
                                          static_cast<std::size_t>(file.densities) *
                                          static_cast<std::size_t>(length))
                __builtin_trap();
            for (const float value : file.values)
                if (!std::isfinite(value)) __builtin_trap();
        } else {
            const auto weights = tavimo::server::MixtureWeights::Parse(bytes);
            if (weights.values.size() != static_cast<std::size_t>(weights.streams) *
                                             static_cast<std::size_t>(weights.densities) *
                                             static_cast<std::size_t>(weights.senones))
                __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
