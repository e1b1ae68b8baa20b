#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"

namespace tavimo::server {

// What a frame classifier tells apart: the model phones in ModelPhones order, then silence.
int FrameClasses();
int SilenceClass();

// Per frame (frame after frame), per class: how far the best of the class's senones lies below the
// frame's best senone, in the decoder's log units (0 where the class holds the frame's best). The
// acoustic model's own picture of which sound each frame holds, before any transcript.
std::vector<float> FrameEvidence(const SenoneScores& scores, const AcousticModel& model);

// A small network that reads a frame's evidence, with that of a few frames either side, and gives the
// chance of each class in that frame: the evidence standardised per class, one hidden layer of
// rectified units, a softmax over the classes. Trained on speakers' own aligned speech by `tavimo
// voice-train --frame-classifier`; immutable once made, so any number of threads may share one.
//
// Kept as text, an entry a line: "frame_classifier window W hidden H" first, then "mean" and "scale"
// with a number per class, "hidden J BIAS W..." per hidden unit (a weight per input: the window's
// frames from the earliest, each with its classes in order) and "output C BIAS W..." per class (a
// weight per hidden unit); empty lines and lines starting with "#" are skipped.
class FrameClassifier {
public:
    static constexpr int kLargestWindow = 8;
    static constexpr int kLargestHidden = 512;

    // A network of the given shape with every weight 0 and the evidence left as it is.
    FrameClassifier(int window, int hidden);

    // Throws std::runtime_error naming the line when the header is missing or out of range, a line
    // does not read or holds another count of numbers, a unit is given twice or left out, a number is
    // not finite or beyond ±1e6, or a scale is not above 0.
    static FrameClassifier Parse(std::string_view text);
    std::string ToText() const;

    int Window() const { return window_; }
    int Hidden() const { return hidden_; }
    int Inputs() const { return (2 * window_ + 1) * FrameClasses(); }

    // The standardised inputs of frame `t` of `evidence` (`frames` frames of FrameEvidence); frames
    // beyond either end repeat the end's. `input` holds Inputs() values.
    void Input(const std::vector<float>& evidence, int frames, int t, float* input) const;
    // The hidden units' values (Hidden()) and the classes' logits (FrameClasses()) for one input.
    void Forward(const float* input, float* hidden, float* logits) const;
    // Per frame, per class, the log of the class's chance in that frame.
    std::vector<float> LogPosteriors(const std::vector<float>& evidence, int frames) const;

    // Parameters, laid out for the loops over them: inputs' weights input by input (Inputs() x
    // Hidden()), output weights hidden unit by hidden unit (Hidden() x FrameClasses()).
    std::vector<float> mean, scale;
    std::vector<float> hidden_weights, hidden_bias;
    std::vector<float> output_weights, output_bias;

private:
    int window_;
    int hidden_;
};

} // namespace tavimo::server
