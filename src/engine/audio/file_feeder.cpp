/*
 * Hands a recording to the microphone ring one piece per Pump, from the beginning again after each
 * Start, until all of it is delivered.
 */
#include "engine/audio/file_feeder.h"

#include <algorithm>
#include <span>

#include "engine/audio/microphone_ring.h"

namespace tavimo::engine::audio {

FileFeeder::FileFeeder(std::vector<float> samples, std::size_t piece_size)
    : samples_(std::move(samples)),
      piece_size_(std::clamp<std::size_t>(piece_size, 1, MicrophoneRing::kSampleCount)) {}

bool FileFeeder::Start(MicrophoneRing& ring, std::string&) {
    ring_ = &ring;
    next_ = 0;
    return true;
}

void FileFeeder::Pump() {
    if (!ring_ || Finished()) return;
    // The last piece may be shorter: 600 samples in pieces of 267 go out as 267, 267 and 66.
    std::size_t count = std::min(piece_size_, samples_.size() - next_);
    ring_->Write(std::span<const float>(samples_).subspan(next_, count));
    next_ += count;
}

}  // namespace tavimo::engine::audio
