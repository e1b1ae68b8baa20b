#pragma once

#include <span>
#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"
#include "server/tied_mixture_scorer.h"

namespace tavimo::server {

// Fitting the front end to the speaker of each recording: the acoustic model was trained on adult
// speakers, and a child's shorter vocal tract puts every formant higher than any of them. The
// features are made again with the filter bank's frequencies scaled by each of `warps` (1 is the
// model's own scale), the speech of the free loop's path is scored at each along the senones the
// first hearing put there, and every senone is scored again at the warp that fits best.
// Then (or instead) each dimension of the features may be shifted, or scaled and shifted, to fit
// the Gaussians of those senones best (estimated by expectation-maximisation from the first path).
struct SpeakerAdaptation {
    enum class Transform { kNone, kBias, kScaleAndBias };
    std::vector<double> warps; // none: the features are the model's own
    Transform transform = Transform::kNone;
    int iterations = 2;
    // Frames of evidence at which the transform's estimate and the identity weigh the same.
    double relevance = 100.0;
    // The first hearing, whose best senones the adaptation fits, scores every this many frames.
    int stride = 2;
    bool along_path = false;
    // Fewer speech frames than this in the first hearing say too little about the speaker: no change.
    int least_frames = 25;

    bool Enabled() const { return !warps.empty() || transform != Transform::kNone; }
};

// A per-recording transform of the feature vectors, each dimension on its own: scale * x + bias.
struct FeatureTransform {
    std::vector<double> scale;
    std::vector<double> bias;

    // `features` holds whole frames of scale.size() values each.
    void Apply(std::span<float> features) const;
};

// The transform `adaptation` asks for that makes `features` (`frames` of them) fit `senones` (one per
// frame, -1 left out) best under `scorer`'s Gaussians, shrunk towards the identity by the relevance.
FeatureTransform EstimateTransform(const TiedMixtureScorer& scorer, std::span<const float> features,
                                   int frames, std::span<const int> senones,
                                   const SpeakerAdaptation& adaptation);

// The senone that fits each of `frames` frames best, from `scores` of every `stride`-th of them (frame
// k * stride is their frame k): -1 where it is not a speech sound's (silence, noise) or the frame was
// not scored.
std::vector<int> SpeechSenones(const SenoneScores& scores, int stride, int frames,
                               const AcousticModel& model);

struct DecodedSegment;
// The same along `path` through `scores`: in each scored frame the best senone of the phone the path
// holds there.
std::vector<int> PathSenones(const std::vector<DecodedSegment>& path, const SenoneScores& scores, int stride,
                             int frames, const AcousticModel& model);

} // namespace tavimo::server
