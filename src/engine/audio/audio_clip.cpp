/*
 * Holds a clip's interleaved samples in a buffer whose size is fixed at construction, from a
 * sample count and channel count clamped to at least 0 and 1.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>

namespace tavimo::engine::audio {

AudioClip::AudioClip(std::string name, int sample_count, int channels, int frequency)
    : name_(std::move(name)),
      sample_count_(std::max(sample_count, 0)),
      channels_(std::max(channels, 1)),
      frequency_(frequency),
      samples_(static_cast<std::size_t>(sample_count_) * channels_, 0.0f) {}

void AudioClip::SetData(std::span<const float> samples, int offset) {
    if (offset < 0) return;
    // Offsets count samples per channel: offset 10 in a stereo clip starts at element 20.
    std::size_t at = static_cast<std::size_t>(offset) * channels_;
    if (at >= samples_.size()) return;
    std::size_t count = std::min(samples.size(), samples_.size() - at);
    std::copy_n(samples.begin(), count, samples_.begin() + at);
}

}  // namespace tavimo::engine::audio
