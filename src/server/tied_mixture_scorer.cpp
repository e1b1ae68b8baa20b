#include "server/tied_mixture_scorer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <sphinxbase/logmath.h>

namespace tavimo::server {
namespace {

// The decoder floors variances at this value (its default) before precomputing.
constexpr double kVarianceFloor = 0.0001;
// Codebook scores keep 10 bits fewer than Gaussian scores, which makes them fit the 8-bit weights.
constexpr int kScoreShift = 10;
// A Gaussian further below the frame's best codebook than this counts as this far.
constexpr int kWorstScore = 96;

using LogMath = std::unique_ptr<logmath_t, decltype(&logmath_free)>;

LogMath MakeLogMath(double base, int shift, bool table) {
    LogMath math(logmath_init(base, shift, table ? TRUE : FALSE), &logmath_free);
    if (!math) throw std::runtime_error("no log tables for base " + std::to_string(base));
    return math;
}

} // namespace

TiedMixtureScorer::TiedMixtureScorer(const TiedMixtureModel& model, const AcousticModel& phones,
                                     double log_base)
    : codebooks_(model.means.codebooks), densities_(model.means.densities), senones_(model.weights.senones),
      stream_lengths_(model.means.stream_lengths) {
    if (codebooks_ != phones.PhoneCount())
        throw std::runtime_error("the acoustic model's codebooks are not one per base phone");
    if (densities_ < kBestGaussians)
        throw std::runtime_error("the acoustic model's codebooks hold fewer Gaussians than are kept");
    if (senones_ != phones.SenoneCount())
        throw std::runtime_error("the acoustic model's mixture weights count other senones");
    for (const int length : stream_lengths_) {
        stream_offsets_.push_back(frame_length_);
        frame_length_ += length;
    }
    const std::size_t streams = stream_lengths_.size();
    const std::size_t densities = static_cast<std::size_t>(densities_);

    // Each term as the decoder precomputes it, in the same arithmetic: the log of the normalising
    // factor summed in floats, and the variance's factor of the exponent, both in integer log units.
    const LogMath math = MakeLogMath(log_base, 0, false);
    means_.resize(model.means.values.size());
    precisions_.resize(model.variances.values.size());
    determinants_.assign(static_cast<std::size_t>(codebooks_) * streams * densities, 0.0f);
    std::size_t at = 0;
    for (std::size_t codebook = 0; codebook < static_cast<std::size_t>(codebooks_); ++codebook) {
        for (std::size_t stream = 0; stream < streams; ++stream) {
            const std::size_t length = static_cast<std::size_t>(stream_lengths_[stream]);
            float* determinant = &determinants_[(codebook * streams + stream) * densities];
            for (std::size_t density = 0; density < densities; ++density) {
                for (std::size_t dimension = 0; dimension < length; ++dimension, ++at) {
                    const float variance =
                        std::max(model.variances.values[at], static_cast<float>(kVarianceFloor));
                    determinant[density] +=
                        static_cast<float>(logmath_log(math.get(), 1.0 / std::sqrt(variance * 2.0 * M_PI)));
                    // Transposed: the block's dimension, then the density.
                    const std::size_t to =
                        (at - density * length - dimension) + dimension * densities + density;
                    means_[to] = model.means.values[at];
                    precisions_[to] =
                        static_cast<float>(logmath_ln_to_log(math.get(), 1.0 / (variance * 2.0)));
                }
            }
        }
    }

    senone_codebook_.resize(static_cast<std::size_t>(senones_));
    for (int senone = 0; senone < senones_; ++senone)
        senone_codebook_[static_cast<std::size_t>(senone)] =
            static_cast<std::uint8_t>(phones.SenoneBasePhone(senone));
    const std::size_t senones = static_cast<std::size_t>(senones_);
    weights_.resize(model.weights.values.size());
    for (std::size_t stream = 0; stream < streams; ++stream)
        for (std::size_t density = 0; density < densities; ++density)
            for (std::size_t senone = 0; senone < senones; ++senone)
                weights_[(senone * streams + stream) * densities + density] =
                    model.weights.values[(stream * densities + density) * senones + senone];

    const LogMath coarse = MakeLogMath(log_base, kScoreShift, true);
    const logadd_t* table = LOGMATH_TABLE(coarse.get());
    if (table->width != 1) throw std::runtime_error("the 8-bit log-add table is wider than a byte");
    const auto* entries = static_cast<const std::uint8_t*>(table->table);
    // Terms further apart than the table reaches add nothing: its last entry stays 0 for them.
    log_add_.assign(static_cast<std::size_t>(table->table_size) + 1, 0);
    std::copy(entries, entries + table->table_size, log_add_.begin());
}

void TiedMixtureScorer::ScoreGaussians(int codebook, int stream, const float* feature, float* scores) const {
    const std::size_t densities = static_cast<std::size_t>(densities_);
    const std::size_t length = static_cast<std::size_t>(stream_lengths_[static_cast<std::size_t>(stream)]);
    const std::size_t block =
        static_cast<std::size_t>(codebook) * static_cast<std::size_t>(frame_length_) * densities +
        static_cast<std::size_t>(stream_offsets_[static_cast<std::size_t>(stream)]) * densities;
    const float* determinant = &determinants_[(static_cast<std::size_t>(codebook) * stream_lengths_.size() +
                                               static_cast<std::size_t>(stream)) *
                                              densities];
    std::copy(determinant, determinant + densities, scores);
    // Dimension by dimension over all densities at once: each Gaussian still sums its terms in the
    // decoder's order, so the vector lanes round exactly as its scalar loop does.
    for (std::size_t dimension = 0; dimension < length; ++dimension) {
        const float value = feature[dimension];
        const float* __restrict mean = &means_[block + dimension * densities];
        const float* __restrict precision = &precisions_[block + dimension * densities];
        float* __restrict score = scores;
        for (std::size_t density = 0; density < densities; ++density) {
            const float difference = value - mean[density];
            score[density] -= difference * difference * precision[density];
        }
    }
}

SenoneScores TiedMixtureScorer::Score(std::span<const float> features, int frames) const {
    if (frames < 0 ||
        features.size() != static_cast<std::size_t>(frames) * static_cast<std::size_t>(frame_length_))
        throw std::invalid_argument("feature vectors of another length");
    const std::size_t streams = stream_lengths_.size();
    const std::size_t lists = static_cast<std::size_t>(codebooks_) * streams;
    // The best Gaussians of each codebook and stream, best first; the decoder starts an utterance
    // from the first few densities.
    std::vector<Best> best(lists * kBestGaussians);
    for (std::size_t list = 0; list < lists; ++list)
        for (int i = 0; i < kBestGaussians; ++i)
            best[list * kBestGaussians + static_cast<std::size_t>(i)] = {i, INT_MIN};
    std::vector<int> normalised(best.size());
    std::vector<float> gaussians(static_cast<std::size_t>(densities_));
    std::vector<std::int16_t> scores(static_cast<std::size_t>(frames) * static_cast<std::size_t>(senones_));

    for (int frame = 0; frame < frames; ++frame) {
        const float* feature =
            features.data() + static_cast<std::size_t>(frame) * static_cast<std::size_t>(frame_length_);
        for (int codebook = 0; codebook < codebooks_; ++codebook) {
            for (std::size_t stream = 0; stream < streams; ++stream) {
                ScoreGaussians(codebook, static_cast<int>(stream), feature + stream_offsets_[stream],
                               gaussians.data());
                Best* top = &best[(static_cast<std::size_t>(codebook) * streams + stream) * kBestGaussians];
                // The last frame's best, scored again and sorted (ties keep their order)...
                for (int i = 0; i < kBestGaussians; ++i) {
                    Best moving = {top[i].density,
                                   static_cast<int>(gaussians[static_cast<std::size_t>(top[i].density)])};
                    int j = i - 1;
                    for (; j >= 0 && moving.score > top[j].score; --j)
                        top[j + 1] = top[j];
                    top[j + 1] = moving;
                }
                // ...then every other density whose exact score reaches the worst one's truncated score
                // goes in, ahead of those it equals once truncated too. Equal scores in another order
                // would log-add to another sum.
                for (int density = 0; density < densities_; ++density) {
                    const float score = gaussians[static_cast<std::size_t>(density)];
                    if (score < static_cast<float>(top[kBestGaussians - 1].score)) continue;
                    if (std::any_of(top, top + kBestGaussians,
                                    [density](const Best& b) { return b.density == density; }))
                        continue;
                    int at = kBestGaussians - 2;
                    for (; at >= 0 && static_cast<int>(score) >= top[at].score; --at)
                        top[at + 1] = top[at];
                    top[at + 1] = {density, static_cast<int>(score)};
                }
            }
        }
        for (std::size_t stream = 0; stream < streams; ++stream) {
            int norm = INT_MIN;
            for (int codebook = 0; codebook < codebooks_; ++codebook)
                norm = std::max(
                    norm,
                    best[(static_cast<std::size_t>(codebook) * streams + stream) * kBestGaussians].score >>
                        kScoreShift);
            for (int codebook = 0; codebook < codebooks_; ++codebook) {
                const std::size_t list =
                    (static_cast<std::size_t>(codebook) * streams + stream) * kBestGaussians;
                for (std::size_t i = list; i < list + kBestGaussians; ++i)
                    normalised[i] = std::min(norm - (best[i].score >> kScoreShift), kWorstScore);
            }
        }

        std::int16_t* out = &scores[static_cast<std::size_t>(frame) * static_cast<std::size_t>(senones_)];
        int best_senone = INT_MAX;
        for (std::size_t senone = 0; senone < static_cast<std::size_t>(senones_); ++senone) {
            const std::size_t codebook = senone_codebook_[senone];
            int total = 0;
            for (std::size_t stream = 0; stream < streams; ++stream) {
                const std::uint8_t* weight =
                    &weights_[(senone * streams + stream) * static_cast<std::size_t>(densities_)];
                const std::size_t list = (codebook * streams + stream) * kBestGaussians;
                int sum = 0;
                for (std::size_t i = list; i < list + kBestGaussians; ++i) {
                    const int term = weight[best[i].density] + normalised[i];
                    if (i == list) {
                        sum = term;
                    } else {
                        // Negated logs: the smaller is the larger chance, raised by the table's share of the
                        // other.
                        const auto apart =
                            std::min(static_cast<std::size_t>(std::abs(sum - term)), log_add_.size() - 1);
                        sum = std::min(sum, term) - log_add_[apart];
                    }
                }
                total += sum;
            }
            best_senone = std::min(best_senone, total);
            out[senone] = static_cast<std::int16_t>(total);
        }
        for (std::size_t senone = 0; senone < static_cast<std::size_t>(senones_); ++senone)
            out[senone] = static_cast<std::int16_t>(out[senone] - best_senone);
    }
    return SenoneScores(senones_, std::move(scores));
}

} // namespace tavimo::server
