#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavimo::test {

// A plain RIFF WAV file of 16 kHz mono 16-bit PCM, as bytes.
std::string WavBytes(std::span<const std::int16_t> samples);
// The same from float samples in [-1, 1].
std::string WavBytes(std::span<const float> samples);

} // namespace tavimo::test
