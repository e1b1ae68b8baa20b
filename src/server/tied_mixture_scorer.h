#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"
#include "server/tied_mixture_model.h"

namespace tavimo::server {

// Scores every senone of a phonetically tied model in every frame, to the integer the decoder's own
// evaluation gives: per codebook and feature stream the best Gaussians of the frame (kept from frame
// to frame as the decoder keeps them, which decides near ties), normalised by the frame's best
// codebook, combined with each senone's 8-bit mixture weights by the decoder's 8-bit log-add, and
// each frame's scores made relative to its best senone. The data is laid out for the machine: each
// codebook's Gaussians dimension by dimension, so that one pass scores all of them at once, and the
// weights of a codebook's senones side by side, so that they all combine its best Gaussians at once.
// Immutable once built, so any number of threads may share one.
class TiedMixtureScorer {
public:
    static constexpr int kBestGaussians = 4;

    // `log_base` is the decoder's log base. Throws std::runtime_error when the model's parts do not
    // fit each other, its codebooks are not one per base phone of `phones` or hold fewer than
    // kBestGaussians, or its weights count other senones.
    TiedMixtureScorer(const TiedMixtureModel& model, const AcousticModel& phones, double log_base);

    int Streams() const { return static_cast<int>(stream_lengths_.size()); }
    int StreamLength(int stream) const { return stream_lengths_.at(static_cast<std::size_t>(stream)); }
    // The length of one frame's feature vector: its streams one after another.
    int FrameLength() const { return frame_length_; }

    // The scores of `frames` feature vectors of FrameLength() values each, as one utterance from its
    // start. Throws std::invalid_argument when `features` holds another number of values.
    SenoneScores Score(std::span<const float> features, int frames) const;

    // The Gaussians of `senone`'s mixture that explain one frame's feature vector (FrameLength()
    // values): in each stream its kBestGaussians best, each with its share of their weighted
    // likelihood (a stream's shares sum to 1). Throws std::invalid_argument for a senone the model
    // does not have or a vector of another length.
    struct GaussianShare {
        int stream;
        int density;
        double share;
    };
    std::vector<GaussianShare> Shares(std::span<const float> feature, int senone) const;

    int CodebookOf(int senone) const { return codebook_of_.at(static_cast<std::size_t>(senone)); }
    int StreamOffset(int stream) const { return stream_offsets_.at(static_cast<std::size_t>(stream)); }
    // A Gaussian's mean and (floored) variance in one dimension of its stream.
    double Mean(int codebook, int stream, int density, int dimension) const;
    double Variance(int codebook, int stream, int density, int dimension) const;

private:
    struct Best {
        int density;
        int score;
    };
    std::size_t GaussianAt(int codebook, int stream, int density, int dimension) const;
    static constexpr std::size_t kLanes = 16;
    static constexpr std::size_t kLogAddSteps = 8;
    void ScoreGaussians(int codebook, int stream, const float* feature, float* scores) const;
    // Each senone's score over all streams, at its place among the codebooks' runs.
    void CombineMixtures(const std::vector<Best>& best, const std::vector<int>& normalised,
                         std::int16_t* totals) const;

    int codebooks_ = 0;
    int densities_ = 0;
    int senones_ = 0;
    int frame_length_ = 0;
    std::vector<int> stream_lengths_;
    std::vector<int> stream_offsets_;
    // Per codebook and stream: means and precomputed variance terms, [dimension][density].
    std::vector<float> means_;
    std::vector<float> precisions_;
    std::vector<float> determinants_; // [codebook][stream][density]
    // Senones by codebook: each codebook's run starts at `first` among the places and is padded to
    // whole vectors; its weights start at `weights`, [stream][density][place in the run].
    struct Group {
        std::size_t first;
        std::size_t count;
        std::size_t padded;
        std::size_t weights;
    };
    std::vector<Group> groups_;        // per codebook
    std::vector<int> grouped_senones_; // the senone at each place, -1 in the padding
    std::vector<int> codebook_of_;     // per senone
    std::vector<int> place_in_run_;    // per senone, its place in its codebook's run
    double ln_base_ = 0.0;             // the natural log of the decoder's log base
    std::vector<std::uint8_t> weights_;
    // The 8-bit log-add table as steps: its entry at a distance is the number of steps beyond it.
    std::array<std::int16_t, kLogAddSteps> log_add_steps_{};
};

} // namespace tavimo::server
