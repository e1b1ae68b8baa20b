#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/frame_classifier.h"

namespace tavimo::server {

// Frame classifiers of one shape, trained apart (from other seeds), whose chances are averaged frame by
// frame: networks that fit the same frames differ most where they guess, so their mean carries over to
// new speakers better than any one of them. One network is a plain classifier and scores as such.
//
// Kept as text: one network's file is a FrameClassifier's, unchanged. More networks open with
// "frame_ensemble networks N mean log_chances|chances", then each network's own file in turn, each
// from its "frame_classifier" line; empty lines and lines starting with "#" are skipped. Immutable
// once made, so any number of threads may share one.
class FrameEnsemble {
public:
    static constexpr int kLargestNetworks = 16;

    // How the networks' chances of a class in a frame are averaged.
    enum class Mean {
        kLogChances, // their logs, the result normalised again (a geometric mean)
        kChances,    // the chances themselves
    };

    // Throws std::runtime_error when there are none, more than kLargestNetworks, or their shapes
    // differ.
    explicit FrameEnsemble(std::vector<FrameClassifier> networks, Mean mean = Mean::kLogChances);

    // Throws std::runtime_error naming the line when the header does not read, the count of networks
    // is not the header's, a network does not read (see FrameClassifier::Parse) or their shapes
    // differ.
    static FrameEnsemble Parse(std::string_view text);
    std::string ToText() const;

    const std::vector<FrameClassifier>& Networks() const { return networks_; }
    Mean Averaging() const { return mean_; }
    const FrameClassifier::Shape& Form() const { return networks_.front().Form(); }
    int Cepstra() const { return networks_.front().Cepstra(); }

    // Per frame, per class, the log of the class's averaged chance in that frame. Throws
    // std::runtime_error as FrameClassifier::LogPosteriors does.
    std::vector<float> LogPosteriors(const std::vector<float>& frame_inputs, int frames) const;

private:
    std::vector<FrameClassifier> networks_;
    Mean mean_;
};

} // namespace tavimo::server
