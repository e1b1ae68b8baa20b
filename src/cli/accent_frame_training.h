#pragma once

#include <vector>

#include "cli/accent_pair_evaluation.h"
#include "cli/frame_classifier_training.h"
#include "server/frame_classifier.h"
#include "server/speaker_adaptation.h"
#include "server/voice_evaluation.h"

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {
class AccentVariants;
}

namespace tavimo::cli {

// Every word of the installed accent catalogue and its accented alternate, each read once by every
// reader at every rate, as recordings of their own keys (an alternate's key reads as its phones).
std::vector<server::EvaluationRecording> CatalogueReadings(const MERAK::LQ::Lexicon& lexicon,
                                                           const PairSynthesis& readers);

// The accent frame classifier (see ShippedAccentFrameClassifier): fitted on the frames of the speakers'
// `recordings` (keys as the app sends them) together with those of the catalogue's words and alternates
// read by `readers`, each labelled by the alignment along its own transcript. The models' fit over
// speakers tells apart a word and its alternate by how a sound fits; a classifier that has heard voices
// read both learns how they sound, which carries over to voices it has not heard (on the tuning voices,
// each left out in turn, it named 0.70 to 0.80 of their speech frames, the models' best class 0.30 to
// 0.35). The same inputs give the same classifier, to the bit.
server::FrameClassifier TrainAccentFrameClassifier(std::vector<server::EvaluationRecording> recordings,
                                                   const MERAK::LQ::Lexicon& lexicon,
                                                   const server::AccentVariants& variants,
                                                   const PairSynthesis& readers,
                                                   const FrameTraining& training, int jobs,
                                                   const server::SpeakerAdaptation& adaptation);

} // namespace tavimo::cli
