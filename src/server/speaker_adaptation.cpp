/*
 * Estimates a scale and a bias for each feature dimension that bring a speaker's feature vectors
 * closer to the acoustic model. PathSenones turns a decoded phone path into one senone per frame,
 * or -1 for a frame to ignore. EstimateTransform gathers Gaussian statistics over the labelled
 * frames and solves for the transform, using Apply between rounds to refresh each Gaussian's
 * share. The labels stay fixed throughout.
 */
#include "server/speaker_adaptation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "server/phone_decoder.h"

namespace tavimo::server {

std::vector<int> PathSenones(const std::vector<DecodedSegment>& path, const SenoneScores& scores, int stride,
                             int frames, const AcousticModel& model) {
    // The scores cover every stride-th frame, counting from 0, and the division rounds up: 10
    // frames at a stride of 3 need 4 rows, for frames 0, 3, 6 and 9.
    if (stride < 1 || frames < 0 || scores.Frames() != (frames + stride - 1) / stride)
        throw std::invalid_argument("senone scores of other frames");
    std::vector<std::vector<int>> of_phone(static_cast<std::size_t>(model.PhoneCount()));
    for (int senone = 0; senone < model.SenoneCount(); ++senone)
        of_phone[static_cast<std::size_t>(model.SenoneBasePhone(senone))].push_back(senone);
    std::vector<int> senones(static_cast<std::size_t>(frames), -1);
    for (const DecodedSegment& segment : path) {
        // Silence, unknown phones and phones without senones leave their frames at -1, so they do
        // not pull on the transform.
        if (segment.word == kSilence) continue;
        const int phone = model.PhoneId(segment.word);
        if (phone < 0 || of_phone[static_cast<std::size_t>(phone)].empty()) continue;
        const std::vector<int>& candidates = of_phone[static_cast<std::size_t>(phone)];
        // Segments count in scored frames and include their last one. The limits keep a segment
        // that reaches past the scores from indexing outside them.
        for (int k = std::max(segment.first_frame, 0); k <= std::min(segment.last_frame, scores.Frames() - 1);
             ++k) {
            int best = candidates.front();
            // A lower score is better, and on a tie the senone with the lower number stays.
            for (const int senone : candidates)
                if (scores.At(k, senone) < scores.At(k, best)) best = senone;
            // Back to full-rate numbering: at a stride of 3, row 2 labels frame 6, while frames 7
            // and 8 stay at -1.
            senones[static_cast<std::size_t>(k * stride)] = best;
        }
    }
    return senones;
}

void FeatureTransform::Apply(std::span<float> features) const {
    const std::size_t length = scale.size();
    // The test for an empty scale comes first, as the remainder would otherwise divide by zero.
    // The features may hold several vectors end to end; the position modulo the length picks the
    // dimension.
    if (length == 0 || bias.size() != length || features.size() % length != 0)
        throw std::invalid_argument("a transform of another length than the feature vectors");
    for (std::size_t at = 0; at < features.size(); ++at)
        features[at] = static_cast<float>(scale[at % length] * features[at] + bias[at % length]);
}

FeatureTransform EstimateTransform(const TiedMixtureScorer& scorer, std::span<const float> features,
                                   int frames, std::span<const int> senones,
                                   const SpeakerAdaptation& adaptation) {
    const auto length = static_cast<std::size_t>(scorer.FrameLength());
    if (frames < 0 || features.size() != static_cast<std::size_t>(frames) * length ||
        senones.size() != static_cast<std::size_t>(frames))
        throw std::invalid_argument("feature vectors or senones of another length");
    // Starts as the identity, which is also the answer when no transform is asked for or no frame
    // has a senone.
    FeatureTransform transform{std::vector<double>(length, 1.0), std::vector<double>(length, 0.0)};
    const double frames_used = static_cast<double>(
        std::count_if(senones.begin(), senones.end(), [](int senone) { return senone >= 0; }));
    if (adaptation.transform == SpeakerAdaptation::Transform::kNone || frames_used == 0) return transform;
    // The moved copy serves only to work out the Gaussians' shares. The sums use the original
    // features, so each round yields a whole transform that replaces the last one instead of
    // adding to it.
    std::vector<float> moved(features.begin(), features.end());
    for (int iteration = 0; iteration < adaptation.iterations; ++iteration) {
        // Per dimension, with each Gaussian's share of its frame, over the variance: the sums of 1, x,
        // x squared, the mean and the mean times x, for x the frame's value before the transform.
        std::vector<double> ones(length), xs(length), squares(length), means(length), products(length);
        for (int frame = 0; frame < frames; ++frame) {
            const int senone = senones[static_cast<std::size_t>(frame)];
            if (senone < 0) continue;
            const std::size_t at = static_cast<std::size_t>(frame) * length;
            const int codebook = scorer.CodebookOf(senone);
            const auto shares = scorer.Shares(std::span<const float>(moved).subspan(at, length), senone);
            for (const TiedMixtureScorer::GaussianShare& share : shares) {
                for (int dimension = 0; dimension < scorer.StreamLength(share.stream); ++dimension) {
                    const std::size_t d =
                        static_cast<std::size_t>(scorer.StreamOffset(share.stream) + dimension);
                    // Dividing by the variance makes a narrow Gaussian count for more than a broad
                    // one with the same share.
                    const double weight =
                        share.share / scorer.Variance(codebook, share.stream, share.density, dimension);
                    const double x = features[at + d];
                    const double mean = scorer.Mean(codebook, share.stream, share.density, dimension);
                    ones[d] += weight;
                    xs[d] += weight * x;
                    squares[d] += weight * x * x;
                    means[d] += weight * mean;
                    products[d] += weight * mean * x;
                }
            }
        }
        // The likelihood's maximum: for a bias alone, the weighted mean difference; with a scale a
        // too, the positive root of P a^2 - Q a - frames = 0 (the frames from the transform's
        // Jacobian), and the bias that goes with it.
        const double trust = frames_used / (frames_used + adaptation.relevance);
        for (std::size_t d = 0; d < length; ++d) {
            // Without any weight there is nothing to divide by, so the dimension keeps its current
            // scale and bias.
            if (ones[d] <= 0.0) continue;
            double scale = 1.0;
            if (adaptation.transform == SpeakerAdaptation::Transform::kScaleAndBias) {
                // The weighted spread of x about its mean, and below it how x varies together with
                // the Gaussian means. For p = 2, q = 1 and 3 frames the scale is (1 + 5) / 4 =
                // 1.5. A dimension whose x does not vary has p = 0 and keeps a scale of 1.
                const double p = squares[d] - xs[d] * xs[d] / ones[d];
                const double q = products[d] - means[d] * xs[d] / ones[d];
                if (p > 0.0) scale = (q + std::sqrt(q * q + 4.0 * p * frames_used)) / (2.0 * p);
            }
            const double bias = (means[d] - scale * xs[d]) / ones[d];
            // Few frames leave the result near the identity. With 100 frames and a relevance of
            // 300 the trust is 0.25, so a scale of 1.2 becomes 1.05 and a bias of 0.4 becomes 0.1.
            transform.scale[d] = 1.0 + trust * (scale - 1.0);
            transform.bias[d] = trust * bias;
        }
        // Starts again from the original values, because applying the new transform to features
        // already moved would count the earlier round twice.
        std::copy(features.begin(), features.end(), moved.begin());
        transform.Apply(moved);
    }
    return transform;
}

} // namespace tavimo::server
