#include "server/tied_mixture_scorer.h"

#include <algorithm>
#include <array>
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
// The lowest Gaussian score kept; the model's real ones lie within a few million of 0.
constexpr float kLowestScore = -1073741824.0f;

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
      stream_lengths_(model.means.stream_lengths), ln_base_(std::log(log_base)) {
    const GaussianFile& means = model.means;
    if (model.variances.codebooks != means.codebooks || model.variances.densities != means.densities ||
        model.variances.stream_lengths != means.stream_lengths ||
        model.variances.values.size() != means.values.size() || model.weights.streams != means.streams ||
        model.weights.densities != means.densities ||
        means.streams != static_cast<int>(means.stream_lengths.size()) ||
        model.weights.values.size() != static_cast<std::size_t>(model.weights.streams) *
                                           static_cast<std::size_t>(model.weights.densities) *
                                           static_cast<std::size_t>(model.weights.senones))
        throw std::runtime_error("the acoustic model's Gaussians and weights do not fit each other");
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
    if (means.values.size() !=
        static_cast<std::size_t>(codebooks_) * densities * static_cast<std::size_t>(frame_length_))
        throw std::runtime_error("the acoustic model's Gaussians do not fit each other");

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

    // Senones by codebook, each run padded to whole vectors: every senone of a codebook combines the
    // same Gaussians, so their weights of one density lie side by side and load as vectors.
    const std::size_t senones = static_cast<std::size_t>(senones_);
    std::vector<std::vector<int>> members(static_cast<std::size_t>(codebooks_));
    for (int senone = 0; senone < senones_; ++senone)
        members[static_cast<std::size_t>(phones.SenoneBasePhone(senone))].push_back(senone);
    codebook_of_.assign(senones, 0);
    place_in_run_.assign(senones, 0);
    for (std::size_t codebook = 0; codebook < members.size(); ++codebook) {
        for (std::size_t k = 0; k < members[codebook].size(); ++k) {
            const auto senone = static_cast<std::size_t>(members[codebook][k]);
            codebook_of_[senone] = static_cast<int>(codebook);
            place_in_run_[senone] = static_cast<int>(k);
        }
    }
    std::size_t place = 0;
    for (const std::vector<int>& run : members) {
        const std::size_t padded = (run.size() + kLanes - 1) / kLanes * kLanes;
        groups_.push_back({place, run.size(), padded, weights_.size()});
        weights_.resize(weights_.size() + streams * densities * padded, 0);
        for (std::size_t stream = 0; stream < streams; ++stream)
            for (std::size_t density = 0; density < densities; ++density)
                for (std::size_t k = 0; k < run.size(); ++k)
                    weights_[groups_.back().weights + (stream * densities + density) * padded + k] =
                        model.weights.values[(stream * densities + density) * senones +
                                             static_cast<std::size_t>(run[k])];
        grouped_senones_.insert(grouped_senones_.end(), run.begin(), run.end());
        grouped_senones_.resize(place + padded, -1);
        place += padded;
    }

    // The table falls from its first entry to 0 as the terms draw apart, so its entry at a distance
    // is the number of steps that lie beyond it: a few comparisons that vectorise, where a table
    // look-up does not.
    const LogMath coarse = MakeLogMath(log_base, kScoreShift, true);
    const logadd_t* table = LOGMATH_TABLE(coarse.get());
    if (table->width != 1) throw std::runtime_error("the 8-bit log-add table is wider than a byte");
    const auto* entries = static_cast<const std::uint8_t*>(table->table);
    if (table->table_size == 0 || entries[0] > kLogAddSteps)
        throw std::runtime_error("the 8-bit log-add table climbs higher than its steps");
    log_add_steps_.fill(0);
    for (std::uint32_t distance = 0; distance < table->table_size; ++distance) {
        if (distance > 0 && entries[distance] > entries[distance - 1])
            throw std::runtime_error("the 8-bit log-add table does not fall steadily");
        for (int step = 0; step < entries[distance]; ++step)
            log_add_steps_[static_cast<std::size_t>(step)] = static_cast<std::int16_t>(distance + 1);
    }
    if (entries[table->table_size - 1] != 0) throw std::runtime_error("the 8-bit log-add table never ends");
}

__attribute__((target_clones("avx2", "default"))) void
TiedMixtureScorer::ScoreGaussians(int codebook, int stream, const float* feature, float* scores) const {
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
    // Scores are kept as integers: a model whose values are out of all proportion (or a Gaussian
    // overflowing to infinity) must not leave a float no integer holds. Real scores stay far above.
    for (std::size_t density = 0; density < densities; ++density)
        if (!(scores[density] >= kLowestScore)) scores[density] = kLowestScore;
}

__attribute__((target_clones("avx2", "default"))) void
TiedMixtureScorer::CombineMixtures(const std::vector<Best>& best, const std::vector<int>& normalised,
                                   std::int16_t* totals) const {
    const std::size_t streams = stream_lengths_.size();
    const std::size_t densities = static_cast<std::size_t>(densities_);
    const std::array<std::int16_t, kLogAddSteps> steps = log_add_steps_;
    constexpr auto kBest = static_cast<std::size_t>(kBestGaussians);
    for (std::size_t codebook = 0; codebook < groups_.size(); ++codebook) {
        const Group& group = groups_[codebook];
        std::int16_t* __restrict total = totals + group.first;
        std::fill_n(total, group.padded, 0);
        for (std::size_t stream = 0; stream < streams; ++stream) {
            const std::size_t list = (codebook * streams + stream) * kBest;
            std::array<const std::uint8_t*, kBest> weight;
            std::array<std::int16_t, kBest> score;
            for (std::size_t j = 0; j < kBest; ++j) {
                weight[j] = &weights_[group.weights + (stream * densities +
                                                       static_cast<std::size_t>(best[list + j].density)) *
                                                          group.padded];
                score[j] = static_cast<std::int16_t>(normalised[list + j]);
            }
            // Negated logs, added in the order of the Gaussians: the smaller term is the larger chance,
            // raised by the table's share of the other.
            for (std::size_t k = 0; k < group.padded; ++k) {
                std::int16_t sum = static_cast<std::int16_t>(weight[0][k] + score[0]);
                for (std::size_t j = 1; j < kBest; ++j) {
                    const auto term = static_cast<std::int16_t>(weight[j][k] + score[j]);
                    const std::int16_t low = std::min(sum, term);
                    const auto apart = static_cast<std::int16_t>(std::max(sum, term) - low);
                    std::int16_t gain = 0;
                    for (std::size_t step = 0; step < kLogAddSteps; ++step)
                        gain = static_cast<std::int16_t>(gain + (apart < steps[step]));
                    sum = static_cast<std::int16_t>(low - gain);
                }
                total[k] = static_cast<std::int16_t>(total[k] + sum);
            }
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
    std::vector<std::int16_t> totals(grouped_senones_.size());
    std::vector<float> gaussians(static_cast<std::size_t>(densities_));
    std::vector<int> candidates(static_cast<std::size_t>(densities_));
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
                // Most densities fall short of the worst kept one, which only rises: those that reach
                // it now are gathered first (without a branch to mispredict), then go in order.
                float worst = static_cast<float>(top[kBestGaussians - 1].score);
                int reaching = 0;
                for (int density = 0; density < densities_; ++density) {
                    candidates[static_cast<std::size_t>(reaching)] = density;
                    reaching += gaussians[static_cast<std::size_t>(density)] >= worst;
                }
                for (int c = 0; c < reaching; ++c) {
                    const int density = candidates[static_cast<std::size_t>(c)];
                    const float score = gaussians[static_cast<std::size_t>(density)];
                    if (score < worst) continue;
                    if (std::any_of(top, top + kBestGaussians,
                                    [density](const Best& b) { return b.density == density; }))
                        continue;
                    int at = kBestGaussians - 2;
                    for (; at >= 0 && static_cast<int>(score) >= top[at].score; --at)
                        top[at + 1] = top[at];
                    top[at + 1] = {density, static_cast<int>(score)};
                    worst = static_cast<float>(top[kBestGaussians - 1].score);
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
        CombineMixtures(best, normalised, totals.data());
        int best_senone = INT_MAX;
        for (std::size_t codebook = 0; codebook < groups_.size(); ++codebook) {
            const Group& group = groups_[codebook];
            for (std::size_t k = 0; k < group.count; ++k) {
                const std::int16_t total = totals[group.first + k];
                out[grouped_senones_[group.first + k]] = total;
                best_senone = std::min<int>(best_senone, total);
            }
        }
        for (std::size_t senone = 0; senone < static_cast<std::size_t>(senones_); ++senone)
            out[senone] = static_cast<std::int16_t>(out[senone] - best_senone);
    }
    return SenoneScores(senones_, std::move(scores));
}

std::vector<TiedMixtureScorer::GaussianShare> TiedMixtureScorer::Shares(std::span<const float> feature,
                                                                        int senone) const {
    if (feature.size() != static_cast<std::size_t>(frame_length_))
        throw std::invalid_argument("a feature vector of another length");
    if (senone < 0 || senone >= senones_) throw std::invalid_argument("a senone the model does not have");
    const int codebook = codebook_of_[static_cast<std::size_t>(senone)];
    const Group& group = groups_[static_cast<std::size_t>(codebook)];
    const auto k = static_cast<std::size_t>(place_in_run_[static_cast<std::size_t>(senone)]);
    const std::size_t densities = static_cast<std::size_t>(densities_);
    std::vector<float> gaussians(densities);
    std::vector<GaussianShare> shares;
    for (int stream = 0; stream < Streams(); ++stream) {
        ScoreGaussians(codebook, stream, feature.data() + stream_offsets_[static_cast<std::size_t>(stream)],
                       gaussians.data());
        // The best Gaussians, as the mixture's score takes them, best first.
        std::array<std::size_t, kBestGaussians> top{};
        std::size_t kept = 0;
        for (std::size_t density = 0; density < densities; ++density) {
            std::size_t at = std::min<std::size_t>(kept, kBestGaussians - 1);
            if (kept == kBestGaussians && gaussians[density] <= gaussians[top[at]]) continue;
            for (; at > 0 && gaussians[density] > gaussians[top[at - 1]]; --at)
                top[at] = top[at - 1];
            top[at] = density;
            kept = std::min<std::size_t>(kept + 1, kBestGaussians);
        }
        // Weighted, in natural logs, each as a share of their sum.
        std::array<double, kBestGaussians> term{};
        for (std::size_t j = 0; j < kept; ++j) {
            const std::uint8_t weight =
                weights_[group.weights +
                         (static_cast<std::size_t>(stream) * densities + top[j]) * group.padded + k];
            term[j] = (gaussians[top[j]] - static_cast<double>(weight << kScoreShift)) * ln_base_;
        }
        const double peak = *std::max_element(term.begin(), term.begin() + static_cast<std::ptrdiff_t>(kept));
        double sum = 0.0;
        for (std::size_t j = 0; j < kept; ++j)
            sum += std::exp(term[j] - peak);
        for (std::size_t j = 0; j < kept; ++j)
            shares.push_back({stream, static_cast<int>(top[j]), std::exp(term[j] - peak) / sum});
    }
    return shares;
}

std::size_t TiedMixtureScorer::GaussianAt(int codebook, int stream, int density, int dimension) const {
    if (codebook < 0 || codebook >= codebooks_ || stream < 0 || stream >= Streams() || density < 0 ||
        density >= densities_ || dimension < 0 || dimension >= StreamLength(stream))
        throw std::invalid_argument("no such Gaussian");
    const std::size_t densities = static_cast<std::size_t>(densities_);
    return static_cast<std::size_t>(codebook) * static_cast<std::size_t>(frame_length_) * densities +
           static_cast<std::size_t>(stream_offsets_[static_cast<std::size_t>(stream)]) * densities +
           static_cast<std::size_t>(dimension) * densities + static_cast<std::size_t>(density);
}

double TiedMixtureScorer::Mean(int codebook, int stream, int density, int dimension) const {
    return means_[GaussianAt(codebook, stream, density, dimension)];
}

double TiedMixtureScorer::Variance(int codebook, int stream, int density, int dimension) const {
    // The precision term is 1 / (2 variance) in the decoder's log units.
    return 1.0 / (2.0 * precisions_[GaussianAt(codebook, stream, density, dimension)] * ln_base_);
}

} // namespace tavimo::server
