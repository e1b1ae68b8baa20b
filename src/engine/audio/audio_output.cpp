#include "engine/audio/audio_output.h"

#include <algorithm>

namespace tavimo::engine::audio {

AudioOutput& AudioOutput::Instance() {
    static AudioOutput instance;
    return instance;
}

void AudioOutput::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

}  // namespace tavimo::engine::audio
