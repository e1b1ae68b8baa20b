#pragma once

#include <span>
#include <string>
#include <vector>

namespace tavimo::engine::audio {

// A playable clip made from samples in memory (the learner's replay, for one).
class AudioClip {
public:
    // `sample_count` is per channel; the clip starts silent.
    AudioClip(std::string name, int sample_count, int channels, int frequency);

    const std::string& Name() const { return name_; }
    int SampleCount() const { return sample_count_; }
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    const std::vector<float>& Samples() const { return samples_; }

    // Writes `samples` from sample `offset` on; what would run past the end of the clip is dropped.
    void SetData(std::span<const float> samples, int offset);

private:
    std::string name_;
    int sample_count_;
    int channels_;
    int frequency_;
    std::vector<float> samples_;
};

}  // namespace tavimo::engine::audio
