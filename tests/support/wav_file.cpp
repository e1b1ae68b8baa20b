/*
 * Wraps samples in a WAV header for 16-bit mono PCM at 16000 Hz, with numbers stored low byte
 * first.
 */
#include "support/wav_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavimo::test {
namespace {

std::string U32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

std::string U16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

} // namespace

std::string WavBytes(std::span<const std::int16_t> samples) {
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: three samples make 6 data bytes and a size
    // of 42. The byte rate is 16000 times 2.
    std::string wav = "RIFF" + U32(36 + bytes) + "WAVEfmt " + U32(16) + U16(1) + U16(1) + U32(16000) +
                      U32(32000) + U16(2) + U16(16) + "data" + U32(bytes);
    for (std::int16_t s : samples)
        wav += U16(static_cast<std::uint16_t>(s));
    return wav;
}

std::string WavBytes(std::span<const float> samples) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
        // Clamping first prevents overflow: 1.5 becomes 32767 and -1 becomes -32767.
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    return WavBytes(std::span<const std::int16_t>(pcm));
}

} // namespace tavimo::test
