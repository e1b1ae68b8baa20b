#pragma once

#include <vector>

#include "model/value.h"

namespace MERAK::LQ {

// The published snapshot of the shown voice print ("runtime.progress.voice_print"): one entry per
// covered phoneme, in inventory order.
class VoicePrintData : public Common::Model::Object {
public:
    struct Phoneme {
        float coverage = 0.0f;
        float accuracy = 0.0f;
    };

    std::vector<Phoneme> phonemes;

    // The mean over the phonemes of (accuracy + coverage + accuracy × coverage) / 3; 0 without phonemes.
    float progress() const;
};

} // namespace MERAK::LQ
