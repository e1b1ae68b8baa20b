#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/frame_classifier.h"
#include "server/frame_ensemble.h"
#include "server/speaker_adaptation.h"
#include "server/voice_evaluation.h"

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {
class AccentVariants;
}

namespace tavimo::cli {

// One recording's frames: their FrameInputs and, per frame, the class the alignment of the recording's
// own transcript gives it (-1: none, the recording did not align).
struct FrameRecording {
    int frames = 0;
    std::vector<float> inputs;
    std::vector<int> labels;
};

// Every recording heard and aligned along its own transcript (keys as the app sends them) as the scorer
// aligns it, on `jobs` threads; the inputs are those a classifier of `shape` reads.
std::vector<FrameRecording> AlignedFrames(const std::vector<server::EvaluationRecording>& recordings,
                                          const MERAK::LQ::Lexicon& lexicon,
                                          const server::AccentVariants& variants, int jobs,
                                          const server::SpeakerAdaptation& adaptation,
                                          const server::FrameClassifier::Shape& shape);

// Each recording again at each of `speeds` (pitch and tempo together, see engine::ChangeSpeed), with its
// id and words, speed after speed: copy k is recordings[k % recordings.size()]. Said by the same speakers,
// the copies fall in their folds.
std::vector<server::EvaluationRecording>
SpeedCopies(const std::vector<server::EvaluationRecording>& recordings, const std::vector<double>& speeds);

// Each recording again with white noise added at each of `ratios` decibels under the recording's own
// mean power, ratio after ratio as SpeedCopies orders them; the noise is drawn from a fixed seed, so the
// copies come out the same every time.
std::vector<server::EvaluationRecording>
NoisyCopies(const std::vector<server::EvaluationRecording>& recordings, const std::vector<double>& ratios);

struct FrameTraining {
    server::FrameClassifier::Shape shape;
    int epochs = 10; // passes over the frames
    int batch = 128; // frames per step
    float learning_rate = 0.002F;
    float dropout = 0.0F; // the share of hidden units each frame drops while it is learnt from
    std::uint32_t seed = 1;
};

// A classifier of the labelled frames of the recordings `included` (one flag per recording), fitted by
// Adam on minibatches of the cross-entropy, the rate falling linearly to a tenth over the epochs, with
// hidden units dropped out at random when `dropout` asks (the kept ones scaled up to match). The
// same frames and settings give the same classifier, to the bit. Throws std::runtime_error when no frame
// is labelled, or the recordings' inputs are not of the shape's size.
server::FrameClassifier TrainFrameClassifier(const std::vector<FrameRecording>& recordings,
                                             const std::vector<char>& included,
                                             const FrameTraining& training);

// How often a frame's class is the one the classifier finds likeliest, next to how often it is the class
// the acoustic model alone fits best (the least FrameEvidence), over the labelled frames of `included`.
struct FrameAccuracy {
    std::size_t frames = 0;
    std::size_t classifier_right = 0;
    std::size_t model_right = 0;
    std::size_t speech_frames = 0; // those not labelled silence
    std::size_t classifier_right_in_speech = 0;
    std::size_t model_right_in_speech = 0;
};
FrameAccuracy MeasureFrames(const server::FrameEnsemble& classifier,
                            const std::vector<FrameRecording>& recordings, const std::vector<char>& included);

// How many networks each classifier of the folds holds (see server::FrameEnsemble), and how their
// chances are averaged. Network n learns as FrameTraining says, from its seed plus n.
struct FrameEnsembling {
    int networks = 1;
    server::FrameEnsemble::Mean mean = server::FrameEnsemble::Mean::kLogChances;
};

// The classifiers a calibration's folds need, one per fold by speaker trained without that fold's
// speakers, and the one fitted on every recording, which ships with the calibration, each of
// `ensembling`'s networks; trained side by side on up to `jobs` threads. `frames` may hold more than the
// recordings: those after them are copies of them (frames[k] of recordings[k % recordings.size()], as
// SpeedCopies makes them), learnt from in their recording's folds. `report` gives the frame accuracy on the
// recordings' own frames, held out over the folds, next to the acoustic model's own.
struct FoldFrameClassifiers {
    std::vector<std::shared_ptr<const server::FrameEnsemble>> folds;
    std::shared_ptr<const server::FrameEnsemble> all;
    std::vector<std::string> report;
};
FoldFrameClassifiers TrainFoldFrameClassifiers(const std::vector<server::EvaluationRecording>& recordings,
                                               const std::vector<FrameRecording>& frames, int folds,
                                               const FrameTraining& training,
                                               const FrameEnsembling& ensembling, int jobs);

} // namespace tavimo::cli
