/*
 * Forwards playback calls to a shared sound device through one voice.
 */
#include "engine/audio/sdl_audio_player.h"

namespace tavimo::engine::audio {

SdlAudioPlayer::~SdlAudioPlayer() {
    // The device's list also owns a playing voice, so without this stop the clip would go on
    // sounding after the player is gone.
    device_->Stop(voice_);
}

void SdlAudioPlayer::Play(std::shared_ptr<const AudioClip> clip) {
    clip_ = clip;
    device_->Start(voice_, std::move(clip));
}

void SdlAudioPlayer::Stop() {
    device_->Stop(voice_);
}

bool SdlAudioPlayer::IsPlaying() const {
    double position = 0.0;
    bool playing = false;
    device_->Read(*voice_, position, playing);
    return playing;
}

double SdlAudioPlayer::Time() const {
    if (!clip_) return 0.0;
    double position = 0.0;
    bool playing = false;
    device_->Read(*voice_, position, playing);
    return position;
}

} // namespace tavimo::engine::audio
