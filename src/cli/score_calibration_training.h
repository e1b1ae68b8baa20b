#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/frame_ensemble.h"
#include "server/score_calibration.h"
#include "server/voice_evaluation.h"

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {
class AccentVariants;
}

namespace tavimo::cli {

struct CalibrationTraining {
    server::ScoreCalibration calibration;
    // Per setting tried, and for the settings' own judgement, the figures over folds by speaker.
    std::vector<std::string> folds;
    std::string chosen;
    // The chosen calibration's figures over all the recordings, which voice-eval gives on them with it.
    std::string fitted;
};

// Fits the phones' score calibration on recordings with transcripts (keys as the app sends them): each
// recording is judged as the evaluation judges it (own transcript, an impostor's, its middle word
// replaced by others with as many phonemes); phones of the own transcript are said, those of an
// impostor's words and the replaced word's sounds are not. The candidates (the settings' weighing
// searched anew, logistic models, those searched further) are compared by the word discrimination over
// `folds` folds by speaker (the first four digits of an id after its first character name the speaker),
// with the utterance discrimination and the share of own phones passing kept at least at the settings';
// the best is then fitted on all recordings. The recordings are heard with `adaptation`, as the
// calibration would then be used. Every figure replays the app's rule: a phone passes when the
// calibration passes it or the settings' candidates hold it, or, where `withhold` takes the phone out of
// them, when the calibration passes it alone (see server::Withholds). With `frame_classifiers` (one per fold,
// each trained without that fold's speakers), each recording's phones also get the frame evidence of its
// fold's classifier, so every figure and fit rests on a classifier that did not hear the speaker.
CalibrationTraining TrainScoreCalibration(
    const std::vector<server::EvaluationRecording>& recordings, const MERAK::LQ::Lexicon& lexicon,
    const server::AccentVariants& variants, int jobs, int folds, const server::SpeakerAdaptation& adaptation,
    server::Withholding withhold,
    const std::vector<std::shared_ptr<const server::FrameEnsemble>>& frame_classifiers = {});

// The fold (of `folds`) of a recording's speaker: the first four digits of its id after its first
// character name the speaker.
int SpeakerFold(const std::string& id, int folds);

} // namespace tavimo::cli
