/*
 * Turns a binary file of transition matrices into one number per matrix: the mean count of frames
 * a pass through its states takes. Load reads the file under a size cap and hands the bytes to
 * Parse, which checks the four counts and the total length before it touches a weight. The weights
 * are then read once, in file order, and dropped; just the sums are kept. Any fault throws, so no
 * half-filled result gets out.
 */
#include "server/transition_matrices.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/safe_file.h"
#include "server/sphinx_binary.h"

namespace tavimo::server {
namespace {

constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
// Models have a few states per phone; more is not a phone model.
constexpr std::int32_t kMaxStates = 16;

[[noreturn]] void Fault(const std::string& what) {
    throw std::runtime_error("transition matrices: " + what);
}

} // namespace

TransitionMatrices TransitionMatrices::Parse(std::string_view bytes) {
    std::size_t at = OpenSphinxBinary(bytes, "transition matrices").body;
    // Each call moves the shared `at` forward, so the order of the calls below is the order of the
    // fields in the file.
    auto next = [&](const char* what) {
        std::uint32_t value = 0;
        if (bytes.size() - at < sizeof value) Fault(std::string("ends inside ") + what);
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    };
    const auto matrices = static_cast<std::int32_t>(next("the counts"));
    const auto from = static_cast<std::int32_t>(next("the counts"));
    const auto to = static_cast<std::int32_t>(next("the counts"));
    const auto values = static_cast<std::int32_t>(next("the counts"));
    // The extra column is the exit: 3 states need 4 columns, so 12 values per matrix.
    if (from <= 0 || from > kMaxStates || to != from + 1) Fault("matrices must lead each state to the next");
    if (matrices <= 0 || std::int64_t{matrices} * from * to != values) Fault("inconsistent counts");
    // What follows the values is at most the checksum the header may announce.
    const std::size_t rest = bytes.size() - at;
    // Dividing what is left, not multiplying the count, keeps a huge count from overflowing.
    if (rest / sizeof(float) < static_cast<std::size_t>(values)) Fault("ends inside the values");
    const std::size_t after = rest - static_cast<std::size_t>(values) * sizeof(float);
    if (after != 0 && after != sizeof(std::uint32_t)) Fault("holds bytes after the values");

    TransitionMatrices result;
    for (std::int32_t m = 0; m < matrices; ++m) {
        double frames = 0.0;
        for (std::int32_t s = 0; s < from; ++s) {
            double sum = 0.0, stay = 0.0;
            for (std::int32_t d = 0; d < to; ++d) {
                float value = 0.0f;
                std::memcpy(&value, bytes.data() + at, sizeof value);
                at += sizeof value;
                if (!std::isfinite(value) || value < 0.0f) Fault("a transition weighs no real amount");
                // Left to right: a state only stays or moves on.
                if (value != 0.0f && d < s) Fault("a transition leads back");
                sum += value;
                if (d == s) stay = value;
            }
            // Weights may be counts or chances: only their shares matter.
            if (!(sum > stay)) Fault("matrix " + std::to_string(m) + " has a state that is never left");
            // Weights 3 to stay and 1 to leave give 4 / (4 - 3) = 4 frames.
            frames += sum / (sum - stay);
        }
        result.expected_frames_.push_back(frames);
    }
    return result;
}

TransitionMatrices TransitionMatrices::Load(const std::filesystem::path& file) {
    std::string error;
    const auto bytes = engine::ReadWholeFile(file, kMaxFileBytes, &error);
    // Faults found by Parse pass through without the path added here.
    if (!bytes) throw std::runtime_error(file.string() + ": " + error);
    return Parse(*bytes);
}

} // namespace tavimo::server
