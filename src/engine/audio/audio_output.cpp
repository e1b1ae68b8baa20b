/*
 * Keeps the clamped volume and makes players driven by a clock.
 */
#include "engine/audio/audio_output.h"

#include <algorithm>

#include "engine/frame_loop.h"

namespace tavimo::engine::audio {

AudioOutput& AudioOutput::Instance() {
    static AudioOutput instance;
    return instance;
}

void AudioOutput::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

std::unique_ptr<AudioPlayer> AudioOutput::CreatePlayer() {
    return std::make_unique<HeadlessAudioPlayer>([this] {
        // The loop is looked up at every reading, and the captured `this` means the output must
        // outlive its players.
        if (FrameLoop* loop = FrameLoop::Active()) return loop->Time();
        return ownClock_.Now();
    });
}

} // namespace tavimo::engine::audio
