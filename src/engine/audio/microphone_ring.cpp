/*
 * A circular sample buffer that one thread can fill while another reads. One lock covers both the
 * samples and the write index, so a reader never sees a half-written piece.
 */
#include "engine/audio/microphone_ring.h"

#include <algorithm>

namespace tavimo::engine::audio {

MicrophoneRing::MicrophoneRing() : samples_(kSampleCount, 0.0f) {}

void MicrophoneRing::Write(std::span<const float> samples) {
    if (samples.size() > static_cast<std::size_t>(kSampleCount)) {
        // Only the last second survives a longer run; the index still moves as if all were written.
        std::lock_guard guard(lock_);
        // In a ring of 10 at index 4, a run of 13 gives (4 + 13 - 10) % 10 = 7: the last 10
        // samples start at 7, wrap after 3, and the next write starts at 7 again.
        write_index_ = static_cast<int>((write_index_ + samples.size() - kSampleCount) % kSampleCount);
        samples = samples.last(kSampleCount);
        std::size_t first = kSampleCount - write_index_;
        std::copy_n(samples.begin(), first, samples_.begin() + write_index_);
        std::copy(samples.begin() + first, samples.end(), samples_.begin());
        return;
    }
    std::lock_guard guard(lock_);
    std::size_t first = std::min(samples.size(), static_cast<std::size_t>(kSampleCount - write_index_));
    std::copy_n(samples.begin(), first, samples_.begin() + write_index_);
    std::copy(samples.begin() + first, samples.end(), samples_.begin());
    write_index_ = static_cast<int>((write_index_ + samples.size()) % kSampleCount);
}

int MicrophoneRing::WriteIndex() const {
    std::lock_guard guard(lock_);
    return write_index_;
}

void MicrophoneRing::CopyOut(int index, std::span<float> out) const {
    std::lock_guard guard(lock_);
    // C++'s % keeps the sign, so the second step brings a negative index into range: in a ring of
    // 10, -3 becomes 7.
    std::size_t at = static_cast<std::size_t>(((index % kSampleCount) + kSampleCount) % kSampleCount);
    for (float& sample : out) {
        sample = samples_[at];
        at = at + 1 == samples_.size() ? 0 : at + 1;
    }
}

}  // namespace tavimo::engine::audio
