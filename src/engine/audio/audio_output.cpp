#include "engine/audio/audio_output.h"

#include <algorithm>

#include "engine/audio/sdl_audio_player.h"
#include "engine/frame_loop.h"

namespace tavimo::engine::audio {

AudioOutput& AudioOutput::Instance() {
    static AudioOutput instance;
    return instance;
}

void AudioOutput::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (device_) device_->SetVolume(volume_);
}

bool AudioOutput::OpenDevice(std::string& error) {
    if (HasDevice()) return true;
    auto device = std::make_shared<SdlSoundDevice>();
    if (!device->Open(error)) return false;
    device->SetVolume(volume_);
    device_ = std::move(device);
    return true;
}

std::unique_ptr<AudioPlayer> AudioOutput::CreatePlayer() {
    if (HasDevice()) return std::make_unique<SdlAudioPlayer>(device_);
    return std::make_unique<HeadlessAudioPlayer>([this] {
        if (FrameLoop* loop = FrameLoop::Active()) return loop->Time();
        return ownClock_.Now();
    });
}

} // namespace tavimo::engine::audio
