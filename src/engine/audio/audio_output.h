#pragma once

namespace tavimo::engine::audio {

// The app's overall output volume, which every player scales its samples by: 0 mutes, 1 is full.
// Main thread only.
class AudioOutput {
public:
    static AudioOutput& Instance();

    float Volume() const { return volume_; }
    // Clamped to 0..1.
    void SetVolume(float volume);

private:
    float volume_ = 1.0f;
};

}  // namespace tavimo::engine::audio
