#pragma once

#include <span>
#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"
#include "server/tied_mixture_scorer.h"

namespace tavimo::server {

struct DecodedSegment;

// Fitting the features to the speaker of each recording: the acoustic model was trained on adult US
// speakers, and how loosely it fits a child or a learner depended more on the speaker than on what
// was said. A first hearing of every `stride`-th frame gives the free loop's path; each dimension of
// the features is then scaled and shifted (or only shifted) so that the frames fit the Gaussians of
// the senones along that path best, and everything is scored as usual on the result. The path does
// not depend on the transcript, so a recording of another text is not fitted to the words expected.
struct SpeakerAdaptation {
    enum class Transform { kNone, kBias, kScaleAndBias };
    Transform transform = Transform::kNone; // the server's judgement sets its own (ScoringSettings)
    int iterations = 2;                     // passes of expectation-maximisation
    // Frames of evidence at which the estimate and the identity weigh the same (on the train speakers
    // 10 did better than 3, 30, 100 and 300).
    double relevance = 10.0;
    // Every frame, or every third, judged no better than every other.
    int stride = 2;
    // Fewer frames of speech than this in the first hearing say too little about the speaker: no change.
    int least_frames = 25;

    bool Enabled() const { return transform != Transform::kNone; }
};

// The senone of each of `frames` frames along `path` through `scores` of every `stride`-th of them
// (frame k * stride is their frame k): in each scored frame, the best senone of the phone the path holds
// there; -1 where it holds silence or a word the model lacks, and in the frames not scored.
// Throws std::invalid_argument when `scores` holds another number of frames.
std::vector<int> PathSenones(const std::vector<DecodedSegment>& path, const SenoneScores& scores, int stride,
                             int frames, const AcousticModel& model);

// A per-recording transform of the feature vectors, each dimension on its own: scale * x + bias.
struct FeatureTransform {
    std::vector<double> scale;
    std::vector<double> bias;

    // `features` holds whole frames of scale.size() values each; throws std::invalid_argument otherwise.
    void Apply(std::span<float> features) const;
};

// The transform `adaptation` asks for under which `features` (`frames` of them) fit `senones` (one per
// frame, -1 left out) best, by `scorer`'s Gaussians, shrunk towards the identity by the relevance.
// Throws std::invalid_argument when the lengths do not fit.
FeatureTransform EstimateTransform(const TiedMixtureScorer& scorer, std::span<const float> features,
                                   int frames, std::span<const int> senones,
                                   const SpeakerAdaptation& adaptation);

} // namespace tavimo::server
