/*
 * Turns a recording's senone scores, and optionally its front-end features, into the log chance of
 * each phone and of silence per frame, using a small feed-forward network. FrameInputs builds one
 * row per frame on top of FrameEvidence; LogPosteriors then takes the rows frame by frame, with
 * Input gathering a standardised window and Forward filling one buffer with every layer's values,
 * the logits last. Parse makes a zero network through the constructor and fills it from text, and
 * ToText writes the form Parse reads. They share the class order, the row layout and the weight
 * layout, so a change to one of these must be made throughout.
 */
#include "server/frame_classifier.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "server/phone_decoder.h"
#include "server/table_lines.h"

namespace tavimo::server {
namespace {

constexpr float kLargestValue = 1e6F;
// Standardised evidence is held within this many scales of the mean: a class far off in one frame says
// no more than one merely far off, and an outlier cannot swamp the hidden units.
constexpr float kLargestInput = 6.0F;

// The limit is tested after the number is read, so `value` may already be overwritten when this
// returns false; Parse throws in that case and never stores it.
bool ReadNumber(std::string_view field, float& value) {
    return ReadFiniteNumber(field, value) && std::abs(value) <= kLargestValue;
}

// Both limits are included. The whole field has to be consumed, so "12x" fails, and so does "+5"
// because from_chars takes no plus sign. A number too large for int comes back as an error instead
// of wrapping.
bool ReadCount(std::string_view field, int least, int most, int& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && value >= least && value <= most;
}

// The shortest text that reads back as the same number.
void AppendNumber(std::string& text, float value) {
    // The shortest form of a float, sign and exponent included, fits well within 32 characters, so
    // the result's error code is not needed. No terminator is written; the length comes from
    // `written.ptr`.
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, value);
    text += ' ';
    text.append(number, written.ptr);
}

} // namespace

// Layer sizes and row widths follow from the phone list through this count, so a file written for
// a list of another length fails in Parse on its count of numbers.
int FrameClasses() {
    return static_cast<int>(ModelPhones().size()) + 1;
}

// Phones take the indices from 0 up, which leaves the last one for silence: with 39 phones there
// would be 40 classes, and silence would be 39.
int SilenceClass() {
    return static_cast<int>(ModelPhones().size());
}

// Works in two steps: senones are mapped to classes once, through their base phones, then each
// frame keeps the lowest score per class, lower being better. For senone scores 0, 120 and 300,
// where the first two belong to one class and the third to none, that class gets 0 and every other
// class gets 300.
std::vector<float> FrameEvidence(const SenoneScores& scores, const AcousticModel& model) {
    const auto& phones = ModelPhones();
    const int classes = FrameClasses();
    // The class of each senone by the base phone that owns it; senones of noise models belong to none.
    std::vector<int> class_of_base(static_cast<std::size_t>(model.PhoneCount()), -1);
    for (std::size_t q = 0; q < phones.size(); ++q) {
        const int base = model.PhoneId(phones[q]);
        // A phone the model lacks has a negative id and is passed over. Its class then owns no
        // senones and takes the frame's worst score below.
        if (base >= 0) class_of_base[static_cast<std::size_t>(base)] = static_cast<int>(q);
    }
    if (const int silence = model.PhoneId("SIL"); silence >= 0)
        class_of_base[static_cast<std::size_t>(silence)] = SilenceClass();
    // The score table and the model may disagree on the number of senones; the smaller count keeps
    // both lookups in range.
    const int senones = std::min(scores.Senones(), model.SenoneCount());
    std::vector<int> class_of(static_cast<std::size_t>(senones), -1);
    for (int s = 0; s < senones; ++s) {
        const int base = model.SenoneBasePhone(s);
        if (base >= 0 && base < model.PhoneCount())
            class_of[static_cast<std::size_t>(s)] = class_of_base[base];
    }
    // A class without senones lies as far off as the frame's worst.
    std::vector<float> evidence(static_cast<std::size_t>(scores.Frames()) * classes);
    std::vector<int> best(static_cast<std::size_t>(classes));
    for (int t = 0; t < scores.Frames(); ++t) {
        int worst = 0;
        // INT32_MAX marks a class for which no senone has been seen in this frame. `best` is
        // reused between frames, so it must be refilled before each one.
        std::fill(best.begin(), best.end(), INT32_MAX);
        for (int s = 0; s < senones; ++s) {
            const int score = scores.At(t, s);
            // Senones without a class count towards the worst score too, which is why this comes
            // before the class test.
            worst = std::max(worst, score);
            const int c = class_of[static_cast<std::size_t>(s)];
            if (c >= 0)
                best[static_cast<std::size_t>(c)] = std::min(best[static_cast<std::size_t>(c)], score);
        }
        for (int c = 0; c < classes; ++c) {
            const int value = best[static_cast<std::size_t>(c)];
            evidence[static_cast<std::size_t>(t) * classes + c] =
                static_cast<float>(value == INT32_MAX ? worst : value);
        }
    }
    return evidence;
}

// Each row holds the evidence first and the features behind it, the order in which "mean", "scale"
// and the weights of a trained network expect them. The shape passed here has to be the network's
// own, or the row width will not match InputsPerFrame().
std::vector<float> FrameInputs(const Hearing& hearing, const AcousticModel& model,
                               const FrameClassifier::Shape& shape) {
    const std::vector<float> evidence = FrameEvidence(hearing.scores, model);
    const int cepstra = shape.cepstra;
    // Without features a row is the evidence alone, so nothing needs to be copied or checked.
    if (cepstra == 0) return evidence;
    const int frames = hearing.scores.Frames();
    const int length = hearing.FeatureLength();
    if (cepstra > length)
        throw std::runtime_error("frame classifier: it reads " + std::to_string(cepstra) +
                                 " features per frame, the front end makes " + std::to_string(length));
    // Each feature's own mean and spread over the recording, when they are to be taken out: a
    // speaker's and a microphone's colouring then weighs less than the sound.
    std::vector<double> mean(static_cast<std::size_t>(cepstra), 0.0),
        spread(static_cast<std::size_t>(cepstra), 1.0);
    // With no frames the means stay 0 and the spreads 1, which avoids a division by zero. The sums
    // are kept in double because squares added over a long recording would lose precision in
    // float.
    if (shape.scaled && frames > 0) {
        std::vector<double> square(static_cast<std::size_t>(cepstra), 0.0);
        for (int t = 0; t < frames; ++t) {
            const float* features = hearing.features.data() + static_cast<std::size_t>(t) * length;
            for (int d = 0; d < cepstra; ++d) {
                mean[static_cast<std::size_t>(d)] += features[d];
                square[static_cast<std::size_t>(d)] += static_cast<double>(features[d]) * features[d];
            }
        }
        for (std::size_t d = 0; d < mean.size(); ++d) {
            mean[d] /= frames;
            // Rounding can push the variance of a nearly constant feature slightly below 0, where
            // the square root would give NaN, hence the inner limit. The outer one keeps the
            // divisor at 0.001 or more, so a constant feature comes out at about 0 rather than
            // dividing by zero.
            spread[d] = std::max(1e-3, std::sqrt(std::max(0.0, square[d] / frames - mean[d] * mean[d])));
        }
    }
    const int classes = FrameClasses();
    const int per_frame = classes + cepstra;
    std::vector<float> inputs(static_cast<std::size_t>(frames) * per_frame);
    for (int t = 0; t < frames; ++t) {
        float* out = inputs.data() + static_cast<std::size_t>(t) * per_frame;
        const float* own = evidence.data() + static_cast<std::size_t>(t) * classes;
        std::copy(own, own + classes, out);
        const float* features = hearing.features.data() + static_cast<std::size_t>(t) * length;
        for (int d = 0; d < cepstra; ++d) {
            const auto k = static_cast<std::size_t>(d);
            // `features` steps by the full feature length while `out` steps by the row width, so
            // features past the first `cepstra` are skipped.
            out[classes + d] =
                shape.scaled ? static_cast<float>((features[d] - mean[k]) / spread[k]) : features[d];
        }
    }
    return inputs;
}

// The shape is checked before anything is sized from it. `scaled` without features is refused,
// since the text form can only express it after "cepstra".
FrameClassifier::FrameClassifier(const Shape& shape) : shape_(shape) {
    if (shape.window < 0 || shape.window > kLargestWindow || shape.hidden.empty() ||
        shape.hidden.size() > static_cast<std::size_t>(kLargestLayers) || shape.cepstra < 0 ||
        shape.cepstra > kLargestCepstra || (shape.scaled && shape.cepstra == 0) ||
        std::any_of(shape.hidden.begin(), shape.hidden.end(),
                    [](int units) { return units < 1 || units > kLargestHidden; }))
        throw std::runtime_error("frame classifier: window, layers, hidden units or features out of range");
    // Mean 0 and scale 1 make the standardisation in Input change nothing but the limit on large
    // values.
    mean.assign(static_cast<std::size_t>(InputsPerFrame()), 0.0F);
    scale.assign(static_cast<std::size_t>(InputsPerFrame()), 1.0F);
    int inputs = Inputs();
    std::vector<int> sizes = shape.hidden;
    sizes.push_back(FrameClasses());
    // Each layer's units become the next layer's inputs. With 40 classes, window 5, no features
    // and one hidden layer of 64, the network takes 11 x 40 = 440 inputs, then has layers of 440 x
    // 64 and 64 x 40 weights.
    for (const int units : sizes) {
        Layer layer;
        layer.inputs = inputs;
        layer.units = units;
        layer.weights.assign(static_cast<std::size_t>(inputs) * units, 0.0F);
        layer.bias.assign(static_cast<std::size_t>(units), 0.0F);
        layers.push_back(std::move(layer));
        inputs = units;
    }
}

// This is the length Forward needs for its `units` buffer; in the example of 64 hidden units and
// 40 classes it is 104.
int FrameClassifier::Units() const {
    int units = 0;
    for (const Layer& layer : layers)
        units += layer.units;
    return units;
}

namespace {

// The name of the lines of layer `k` of `layers`.
std::string LayerName(std::size_t k, std::size_t layers) {
    // The last layer is tested first, so it is "output" whatever its index. The hidden ones are
    // "hidden" and "hidden2", without a "hidden1".
    if (k + 1 == layers) return "output";
    return k == 0 ? "hidden" : "hidden" + std::to_string(k + 1);
}

// The header's shape, or nullopt when it does not read: "frame_classifier window W hidden H [H2]
// [cepstra D [scaled]]".
std::optional<FrameClassifier::Shape> ReadShape(const std::vector<std::string_view>& fields) {
    if (fields.size() < 5 || fields[0] != "frame_classifier" || fields[1] != "window" ||
        fields[3] != "hidden")
        return std::nullopt;
    FrameClassifier::Shape shape;
    // A fresh Shape already has a default hidden layer of 64, which would otherwise stay in front
    // of the sizes read here.
    shape.hidden.clear();
    if (!ReadCount(fields[2], 0, FrameClassifier::kLargestWindow, shape.window)) return std::nullopt;
    std::size_t at = 4;
    // Hidden sizes run until "cepstra" or the end. For "frame_classifier window 5 hidden 64 32
    // cepstra 13 scaled" the loop stops at field 6, the count is field 7, and "scaled" moves `at`
    // to 9, the number of fields, so nothing is left over.
    for (; at < fields.size() && fields[at] != "cepstra"; ++at) {
        int units = 0;
        if (shape.hidden.size() == static_cast<std::size_t>(FrameClassifier::kLargestLayers) ||
            !ReadCount(fields[at], 1, FrameClassifier::kLargestHidden, units))
            return std::nullopt;
        shape.hidden.push_back(units);
    }
    if (shape.hidden.empty()) return std::nullopt;
    if (at == fields.size()) return shape;
    if (at + 1 == fields.size() ||
        !ReadCount(fields[at + 1], 1, FrameClassifier::kLargestCepstra, shape.cepstra))
        return std::nullopt;
    at += 2;
    if (at < fields.size() && fields[at] == "scaled") {
        shape.scaled = true;
        ++at;
    }
    // Leftover fields make the header unreadable instead of being ignored, so a misspelt "scaled"
    // cannot pass unnoticed.
    if (at != fields.size()) return std::nullopt;
    return shape;
}

} // namespace

// The header fixes every size, so it must come first; the other lines may come in any order. The
// constructor leaves zeros in place of missing values, which is why `seen`, `has_mean` and
// `has_scale` record what was really given.
FrameClassifier FrameClassifier::Parse(std::string_view text) {
    const std::vector<TableLine> lines = TableLines(text, "frame classifier");
    if (lines.empty()) throw std::runtime_error("frame classifier: the file is empty");
    const std::optional<Shape> shape = ReadShape(lines.front().fields);
    if (!shape)
        throw lines.front().Fault(
            "expected \"frame_classifier window W hidden H [H2] [cepstra D [scaled]]\" (W up to 8, "
            "each H from 1 to 512, D from 1 to 64)");
    FrameClassifier classifier(*shape);
    const std::size_t per_frame = static_cast<std::size_t>(classifier.InputsPerFrame());
    bool has_mean = false, has_scale = false;
    std::vector<std::vector<char>> seen;
    for (const Layer& layer : classifier.layers)
        seen.emplace_back(static_cast<std::size_t>(layer.units), 0);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const TableLine& line = lines[k];
        const auto& fields = line.fields;
        const std::string_view kind = fields.front();
        // Checks the count before reading any number, then hands each value with its index to
        // `store`, which decides where it goes. `from` is the number of leading fields to skip: 1
        // for a name, 2 for a name and a unit.
        auto numbers = [&](std::size_t from, std::size_t count, auto&& store) {
            if (fields.size() != from + count)
                throw line.Fault("expected " + std::to_string(count) + " numbers after \"" +
                                 std::string(kind) + "\"");
            for (std::size_t i = 0; i < count; ++i) {
                float value = 0.0F;
                if (!ReadNumber(fields[from + i], value))
                    throw line.Fault("not a number within ±1e6: \"" + std::string(fields[from + i]) + "\"");
                store(i, value);
            }
        };
        if (kind == "mean" || kind == "scale") {
            bool& given = kind == "mean" ? has_mean : has_scale;
            if (given) throw line.Fault("\"" + std::string(kind) + "\" is given twice");
            given = true;
            auto& values = kind == "mean" ? classifier.mean : classifier.scale;
            numbers(1, per_frame, [&](std::size_t i, float value) {
                // Input divides by the scale, so 0 must not get through.
                if (kind == "scale" && !(value > 0.0F)) throw line.Fault("a scale must be above 0");
                values[i] = value;
            });
            continue;
        }
        std::size_t l = 0;
        while (l < classifier.layers.size() && kind != LayerName(l, classifier.layers.size()))
            ++l;
        if (l == classifier.layers.size()) throw line.Fault("unknown entry \"" + std::string(kind) + "\"");
        Layer& layer = classifier.layers[l];
        int unit = 0;
        if (fields.size() < 2 || !ReadCount(fields[1], 0, layer.units - 1, unit))
            throw line.Fault("expected a unit from 0 to " + std::to_string(layer.units - 1));
        const auto u = static_cast<std::size_t>(unit);
        if (seen[l][u] != 0) throw line.Fault("unit " + std::to_string(unit) + " is given twice");
        seen[l][u] = 1;
        // The bias comes before the weights, hence one number more than the layer has inputs. A
        // line lists one unit's weights, while memory keeps all units of one input together: in a
        // layer of 64 units, the second weight (i = 2) of unit 3 goes to 1 x 64 + 3 = 67.
        numbers(2, static_cast<std::size_t>(layer.inputs) + 1, [&](std::size_t i, float value) {
            if (i == 0) {
                layer.bias[u] = value;
            } else {
                layer.weights[(i - 1) * static_cast<std::size_t>(layer.units) + u] = value;
            }
        });
    }
    if (!has_mean || !has_scale) throw std::runtime_error("frame classifier: no mean or no scale line");
    // Runs after all lines, since units may come in any order and a gap shows only at the end.
    for (const auto& units : seen) {
        if (std::find(units.begin(), units.end(), 0) != units.end())
            throw std::runtime_error("frame classifier: a hidden or output unit is missing");
    }
    return classifier;
}

// Writes units in order with the bias first, undoing the memory layout as Parse applies it. The
// numbers read back exactly, so a parsed copy scores the same. "cepstra" is left out at 0 because
// ReadShape accepts it only from 1.
std::string FrameClassifier::ToText() const {
    std::string text = "frame_classifier window " + std::to_string(shape_.window) + " hidden";
    for (const int units : shape_.hidden)
        text += " " + std::to_string(units);
    if (shape_.cepstra > 0)
        text += " cepstra " + std::to_string(shape_.cepstra) + (shape_.scaled ? " scaled" : "");
    text += "\nmean";
    for (const float value : mean)
        AppendNumber(text, value);
    text += "\nscale";
    for (const float value : scale)
        AppendNumber(text, value);
    text += "\n";
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const Layer& layer = layers[l];
        const std::string name = LayerName(l, layers.size());
        for (int u = 0; u < layer.units; ++u) {
            text += name + " " + std::to_string(u);
            AppendNumber(text, layer.bias[static_cast<std::size_t>(u)]);
            for (int i = 0; i < layer.inputs; ++i)
                AppendNumber(text, layer.weights[static_cast<std::size_t>(i) * layer.units + u]);
            text += "\n";
        }
    }
    return text;
}

// `frames` must be at least 1, as the clamp has no valid range otherwise.
void FrameClassifier::Input(const std::vector<float>& frame_inputs, int frames, int t, float* input) const {
    const int per_frame = InputsPerFrame();
    for (int d = -shape_.window; d <= shape_.window; ++d) {
        // At t = 0 with window 2 the frames read are 0, 0, 0, 1 and 2, so the window keeps its
        // full width at the edges.
        const int at = std::clamp(t + d, 0, frames - 1);
        const float* frame = frame_inputs.data() + static_cast<std::size_t>(at) * per_frame;
        for (int c = 0; c < per_frame; ++c) {
            const float value =
                (frame[c] - mean[static_cast<std::size_t>(c)]) / scale[static_cast<std::size_t>(c)];
            *input++ = std::clamp(value, -kLargestInput, kLargestInput);
        }
    }
}

// The layers' values lie one after another in `units`, and each layer reads the previous one's
// stretch while writing its own. `input` must therefore not overlap `units`.
void FrameClassifier::Forward(const float* input, float* units, const float* keep) const {
    const float* in = input;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const Layer& layer = layers[l];
        float* out = units;
        std::copy(layer.bias.begin(), layer.bias.end(), out);
        // Input by input over every unit: the inner loop runs over contiguous weights, and a rectified
        // input at 0 costs nothing.
        for (int i = 0; i < layer.inputs; ++i) {
            const float x = in[i];
            if (x == 0.0F) continue;
            const float* weights = layer.weights.data() + static_cast<std::size_t>(i) * layer.units;
            for (int u = 0; u < layer.units; ++u)
                out[u] += x * weights[u];
        }
        // The last layer stays unrectified, since its negative logits carry meaning for the
        // softmax.
        if (l + 1 < layers.size()) {
            for (int u = 0; u < layer.units; ++u)
                out[u] = std::max(0.0F, out[u]);
            if (keep != nullptr) {
                for (int u = 0; u < layer.units; ++u)
                    out[u] *= keep[u];
            }
        }
        in = out;
        // `in` still points at this layer's values, so moving `units` on leaves them intact for
        // the next layer. `keep` advances in step to stay aligned, though its entries for the
        // classes are never read.
        units += layer.units;
        if (keep != nullptr) keep += layer.units;
    }
}

std::vector<float> FrameClassifier::LogPosteriors(const std::vector<float>& frame_inputs, int frames) const {
    const int classes = FrameClasses();
    // A negative count is treated as no frames, which then requires empty inputs and gives an
    // empty result.
    frames = std::max(frames, 0);
    if (frame_inputs.size() != static_cast<std::size_t>(frames) * InputsPerFrame())
        throw std::runtime_error("frame classifier: the frames do not hold " +
                                 std::to_string(InputsPerFrame()) + " inputs each");
    std::vector<float> out(static_cast<std::size_t>(frames) * classes);
    std::vector<float> input(static_cast<std::size_t>(Inputs())), units(static_cast<std::size_t>(Units()));
    // The classes' logits are the tail of `units`. The pointer stays valid across frames because
    // the buffer is never resized.
    const float* logits = units.data() + (units.size() - static_cast<std::size_t>(classes));
    for (int t = 0; t < frames; ++t) {
        float* chances = out.data() + static_cast<std::size_t>(t) * classes;
        Input(frame_inputs, frames, t, input.data());
        Forward(input.data(), units.data());
        // Taking the largest logit out first keeps exp at 1 or below, so it cannot overflow, and
        // the sum is at least 1. Logits 2 and 0 give a sum of 1.135, a `log_sum` of 2.127, and
        // results of -0.127 and -2.127.
        const float largest = *std::max_element(logits, logits + classes);
        double sum = 0.0;
        for (int c = 0; c < classes; ++c)
            sum += std::exp(static_cast<double>(logits[c] - largest));
        const auto log_sum = static_cast<float>(std::log(sum)) + largest;
        for (int c = 0; c < classes; ++c)
            chances[c] = logits[c] - log_sum;
    }
    return out;
}

} // namespace tavimo::server
