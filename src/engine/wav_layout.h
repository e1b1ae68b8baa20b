#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tavimo::engine {

// Reads exactly `into.size()` bytes at `offset`; false when it cannot.
using ByteReader = std::function<bool(std::uint64_t offset, std::span<unsigned char> into)>;

// Checks the length fields of a RIFF WAVE file (little- or big-endian) against the bytes there are:
// the RIFF length against the file's size, every chunk's length against what its RIFF holds, and the
// data chunk against the frame size of the format chunk. Decoders trust those fields, so a file that
// disagrees with them would be read short, or past its audio, without a word. Returns what is wrong,
// in words ("the header gives 1036 bytes of audio data, the file holds 32000"), or none, also for
// anything that is not a RIFF WAVE file (it is left to the decoder). `size` is the file's length;
// only chunk headers are read.
std::optional<std::string> WavLayoutProblem(const ByteReader& read, std::uint64_t size);

} // namespace tavimo::engine
