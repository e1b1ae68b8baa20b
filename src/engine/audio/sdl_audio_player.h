#pragma once

#include <memory>

#include "engine/audio/audio_player.h"
#include "engine/audio/sdl_sound_device.h"

namespace tavimo::engine::audio {

// A player on the sound device: positions and ends come from what the device has actually played.
class SdlAudioPlayer : public AudioPlayer {
public:
    explicit SdlAudioPlayer(std::shared_ptr<SdlSoundDevice> device) : device_(std::move(device)) {}
    ~SdlAudioPlayer() override;

    void Play(std::shared_ptr<const AudioClip> clip) override;
    void Stop() override;
    bool IsPlaying() const override;
    double Time() const override;

private:
    std::shared_ptr<SdlSoundDevice> device_;
    std::shared_ptr<SdlVoice> voice_ = std::make_shared<SdlVoice>();
};

} // namespace tavimo::engine::audio
