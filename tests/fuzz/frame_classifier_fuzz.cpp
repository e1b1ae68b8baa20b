// The voice server's frame classifier, a text file made by voice-train of one network or an ensemble
// of them. Text must be refused with a message, never crash; a classifier that is taken must write out
// as text that reads back the same and give every frame chances that add up to one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "server/frame_classifier.h"
#include "server/frame_ensemble.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto classifier = tavimo::server::FrameEnsemble::Parse(text);
        const std::string written = classifier.ToText();
        if (tavimo::server::FrameEnsemble::Parse(written).ToText() != written) __builtin_trap();
        const int classes = tavimo::server::FrameClasses();
        std::vector<float> inputs(
            static_cast<std::size_t>(2 * classifier.Networks().front().InputsPerFrame()));
        for (std::size_t i = 0; i < inputs.size(); ++i)
            inputs[i] = static_cast<float>(i % 7) * 300.0F;
        const std::vector<float> chances = classifier.LogPosteriors(inputs, 2);
        for (int t = 0; t < 2; ++t) {
            double sum = 0.0;
            for (int c = 0; c < classes; ++c)
                sum += std::exp(static_cast<double>(chances[static_cast<std::size_t>(t * classes + c)]));
            if (!(std::abs(sum - 1.0) < 1e-3)) __builtin_trap();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
