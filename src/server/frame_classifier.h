#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/acoustic_model.h"
#include "server/phone_decoder.h"
#include "server/senone_scores.h"

namespace tavimo::server {

// What a frame classifier tells apart: the model phones in ModelPhones order, then silence.
int FrameClasses();
int SilenceClass();

// Per frame (frame after frame), per class: how far the best of the class's senones lies below the
// frame's best senone, in the decoder's log units (0 where the class holds the frame's best). The
// acoustic model's own picture of which sound each frame holds, before any transcript.
std::vector<float> FrameEvidence(const SenoneScores& scores, const AcousticModel& model);

// A small network that reads a frame's inputs (FrameInputs), with those of a few frames either side,
// and gives the chance of each class in that frame: the inputs standardised one by one, one or two
// hidden layers of rectified units, a softmax over the classes. Trained on speakers' own aligned
// speech by `tavimo voice-train --frame-classifier`; immutable once made, so any number of threads may
// share one.
//
// Kept as text, an entry a line: "frame_classifier window W hidden H [H2] [cepstra D [scaled]]" first, then
// "mean" and "scale" with a number per input of a frame, "hidden J BIAS W..." per unit of the first
// hidden layer (a weight per input: the window's frames from the earliest, each with its inputs in
// order), "hidden2 J BIAS W..." per unit of the second (a weight per unit of the first) and "output C
// BIAS W..." per class (a weight per unit of the last hidden layer); empty lines and lines starting
// with "#" are skipped. Files without "cepstra" read the evidence alone.
class FrameClassifier {
public:
    static constexpr int kLargestWindow = 8;
    static constexpr int kLargestHidden = 512;
    static constexpr int kLargestLayers = 2;
    static constexpr int kLargestCepstra = 64;

    struct Shape {
        int window = 5;              // frames either side
        std::vector<int> hidden{64}; // units of each hidden layer
        int cepstra = 0;             // front-end features read beside the evidence
        bool scaled = false;         // those standardised over their own recording first
    };

    // A network of the given shape with every weight 0 and the inputs left as they are. Throws
    // std::runtime_error when the shape is out of range.
    explicit FrameClassifier(const Shape& shape);

    // Throws std::runtime_error naming the line when the header is missing or out of range, a line
    // does not read or holds another count of numbers, a unit is given twice or left out, a number is
    // not finite or beyond ±1e6, or a scale is not above 0.
    static FrameClassifier Parse(std::string_view text);
    std::string ToText() const;

    const Shape& Form() const { return shape_; }
    int Window() const { return shape_.window; }
    int Cepstra() const { return shape_.cepstra; }
    int InputsPerFrame() const { return FrameClasses() + shape_.cepstra; }
    int Inputs() const { return (2 * shape_.window + 1) * InputsPerFrame(); }
    // Every layer's units together, the classes' last.
    int Units() const;

    // The standardised inputs of frame `t` of `frame_inputs` (`frames` frames of InputsPerFrame()
    // values); frames beyond either end repeat the end's. `input` holds Inputs() values.
    void Input(const std::vector<float>& frame_inputs, int frames, int t, float* input) const;
    // Every layer's values for one input (`units` holds Units()): the hidden layers' in turn, then the
    // classes' logits. With `keep` (Units() values), each hidden unit is multiplied by its own after it
    // is rectified, as training drops units out.
    void Forward(const float* input, float* units, const float* keep = nullptr) const;
    // Per frame, per class, the log of the class's chance in that frame. Throws std::runtime_error when
    // `frame_inputs` does not hold InputsPerFrame() values for each of the `frames`.
    std::vector<float> LogPosteriors(const std::vector<float>& frame_inputs, int frames) const;

    // One layer's parameters, laid out for the loops over them: weights input by input (inputs x
    // units), so that a unit's inputs and an input's units both run over contiguous memory in turn.
    struct Layer {
        int inputs = 0;
        int units = 0;
        std::vector<float> weights, bias;
    };
    std::vector<float> mean, scale; // per input of a frame
    std::vector<Layer> layers;      // the hidden layers, then the classes'

private:
    Shape shape_;
};

// Per frame (frame after frame), what a classifier of `shape` takes in: the frame's FrameEvidence, then
// its first `shape.cepstra` features, with `shape.scaled` less their mean over the recording and over
// their spread there. Throws std::runtime_error when the hearing holds fewer features per frame.
std::vector<float> FrameInputs(const Hearing& hearing, const AcousticModel& model,
                               const FrameClassifier::Shape& shape);

} // namespace tavimo::server
