#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "voice/audio_chunk.h"

namespace MERAK::LQ {

// Volume caps of the replay boost.
inline constexpr float kRecorderReplayBoostCap = 4.0f;
inline constexpr float kRecognitionJobReplayBoostCap = 10.0f;

// Builds the "playerReplay" clip of a finished recording (at least one sample long). The chunks are
// first boosted in place so the loudest sample reaches full scale, by at most `boostCap`; a silent
// recording is left as it is. The boost is kept in `chunks`, so callers hold the louder samples too.
std::shared_ptr<tavimo::engine::audio::AudioClip> MakeReplayClip(AudioChunkBatch& chunks, float boostCap);

}  // namespace MERAK::LQ
