#pragma once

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
// codebook's Gaussians dimension by dimension, so that one pass scores all of them at once, and each
// senone's mixture weights together. Immutable once built, so any number of threads may share one.
class TiedMixtureScorer {
public:
    static constexpr int kBestGaussians = 4;

    // `log_base` is the decoder's log base. Throws std::runtime_error when the model's codebooks are
    // not one per base phone of `phones`, hold fewer than kBestGaussians, or its weights count other
    // senones.
    TiedMixtureScorer(const TiedMixtureModel& model, const AcousticModel& phones, double log_base);

    int Streams() const { return static_cast<int>(stream_lengths_.size()); }
    int StreamLength(int stream) const { return stream_lengths_.at(static_cast<std::size_t>(stream)); }
    // The length of one frame's feature vector: its streams one after another.
    int FrameLength() const { return frame_length_; }

    // The scores of `frames` feature vectors of FrameLength() values each, as one utterance from its
    // start. Throws std::invalid_argument when `features` holds another number of values.
    SenoneScores Score(std::span<const float> features, int frames) const;

private:
    struct Best {
        int density;
        int score;
    };
    void ScoreGaussians(int codebook, int stream, const float* feature, float* scores) const;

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
    std::vector<std::uint8_t> senone_codebook_;
    std::vector<std::uint8_t> weights_; // [senone][stream][density]
    std::vector<std::uint8_t> log_add_; // the 8-bit log-add table, by the distance of the two terms
};

} // namespace tavimo::server
