#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "model/value.h"

namespace MERAK::LQ {

// Holder of one audio clip, published in variables (the learner's replay clip, for one).
struct AudioClipContainer : MERAK::Common::Model::Object {
    std::shared_ptr<tavimo::engine::audio::AudioClip> clip;
};

}  // namespace MERAK::LQ
