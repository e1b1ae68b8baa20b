#pragma once

#include <vector>

namespace MERAK::LQ {

// A run of mono 16 kHz float samples cut from the microphone; owned by whoever receives it.
using AudioChunk = std::vector<float>;
// Chunks in time order.
using AudioChunkBatch = std::vector<AudioChunk>;

}  // namespace MERAK::LQ
