#include "server/frame_classifier.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "server/phone_decoder.h"
#include "server/table_lines.h"

namespace tavimo::server {
namespace {

constexpr float kLargestValue = 1e6F;
// Standardised evidence is held within this many scales of the mean: a class far off in one frame says
// no more than one merely far off, and an outlier cannot swamp the hidden units.
constexpr float kLargestInput = 6.0F;

bool ReadNumber(std::string_view field, float& value) {
    return ReadFiniteNumber(field, value) && std::abs(value) <= kLargestValue;
}

bool ReadCount(std::string_view field, int least, int most, int& value) {
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && value >= least && value <= most;
}

// The shortest text that reads back as the same number.
void AppendNumber(std::string& text, float value) {
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, value);
    text += ' ';
    text.append(number, written.ptr);
}

} // namespace

int FrameClasses() {
    return static_cast<int>(ModelPhones().size()) + 1;
}

int SilenceClass() {
    return static_cast<int>(ModelPhones().size());
}

std::vector<float> FrameEvidence(const SenoneScores& scores, const AcousticModel& model) {
    const auto& phones = ModelPhones();
    const int classes = FrameClasses();
    // The class of each senone by the base phone that owns it; senones of noise models belong to none.
    std::vector<int> class_of_base(static_cast<std::size_t>(model.PhoneCount()), -1);
    for (std::size_t q = 0; q < phones.size(); ++q) {
        const int base = model.PhoneId(phones[q]);
        if (base >= 0) class_of_base[static_cast<std::size_t>(base)] = static_cast<int>(q);
    }
    if (const int silence = model.PhoneId("SIL"); silence >= 0)
        class_of_base[static_cast<std::size_t>(silence)] = SilenceClass();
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
        std::fill(best.begin(), best.end(), INT32_MAX);
        for (int s = 0; s < senones; ++s) {
            const int score = scores.At(t, s);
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

FrameClassifier::FrameClassifier(int window, int hidden)
    : mean(static_cast<std::size_t>(FrameClasses()), 0.0F),
      scale(static_cast<std::size_t>(FrameClasses()), 1.0F), window_(window), hidden_(hidden) {
    if (window < 0 || window > kLargestWindow || hidden < 1 || hidden > kLargestHidden)
        throw std::runtime_error("frame classifier: window or hidden units out of range");
    hidden_weights.assign(static_cast<std::size_t>(Inputs()) * hidden, 0.0F);
    hidden_bias.assign(static_cast<std::size_t>(hidden), 0.0F);
    output_weights.assign(static_cast<std::size_t>(hidden) * FrameClasses(), 0.0F);
    output_bias.assign(static_cast<std::size_t>(FrameClasses()), 0.0F);
}

FrameClassifier FrameClassifier::Parse(std::string_view text) {
    const std::vector<TableLine> lines = TableLines(text, "frame classifier");
    if (lines.empty()) throw std::runtime_error("frame classifier: the file is empty");
    const TableLine& header = lines.front();
    int window = 0, hidden = 0;
    if (header.fields.size() != 5 || header.fields[0] != "frame_classifier" || header.fields[1] != "window" ||
        header.fields[3] != "hidden" || !ReadCount(header.fields[2], 0, kLargestWindow, window) ||
        !ReadCount(header.fields[4], 1, kLargestHidden, hidden))
        throw header.Fault("expected \"frame_classifier window W hidden H\" (W up to 8, H from 1 to 512)");
    FrameClassifier classifier(window, hidden);
    const int classes = FrameClasses();
    const int inputs = classifier.Inputs();
    bool has_mean = false, has_scale = false;
    std::vector<char> hidden_seen(static_cast<std::size_t>(hidden), 0);
    std::vector<char> output_seen(static_cast<std::size_t>(classes), 0);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const TableLine& line = lines[k];
        const auto& fields = line.fields;
        const std::string_view kind = fields.front();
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
            bool& seen = kind == "mean" ? has_mean : has_scale;
            if (seen) throw line.Fault("\"" + std::string(kind) + "\" is given twice");
            seen = true;
            auto& values = kind == "mean" ? classifier.mean : classifier.scale;
            numbers(1, static_cast<std::size_t>(classes), [&](std::size_t i, float value) {
                if (kind == "scale" && !(value > 0.0F)) throw line.Fault("a scale must be above 0");
                values[i] = value;
            });
        } else if (kind == "hidden" || kind == "output") {
            const bool is_hidden = kind == "hidden";
            const int units = is_hidden ? hidden : classes;
            int unit = 0;
            if (fields.size() < 2 || !ReadCount(fields[1], 0, units - 1, unit))
                throw line.Fault("expected a unit from 0 to " + std::to_string(units - 1));
            auto& seen = is_hidden ? hidden_seen : output_seen;
            if (seen[static_cast<std::size_t>(unit)] != 0)
                throw line.Fault("unit " + std::to_string(unit) + " is given twice");
            seen[static_cast<std::size_t>(unit)] = 1;
            const auto u = static_cast<std::size_t>(unit);
            const std::size_t weights =
                is_hidden ? static_cast<std::size_t>(inputs) : static_cast<std::size_t>(hidden);
            numbers(2, weights + 1, [&](std::size_t i, float value) {
                if (i == 0) {
                    (is_hidden ? classifier.hidden_bias : classifier.output_bias)[u] = value;
                } else if (is_hidden) {
                    classifier.hidden_weights[(i - 1) * static_cast<std::size_t>(hidden) + u] = value;
                } else {
                    classifier.output_weights[(i - 1) * static_cast<std::size_t>(classes) + u] = value;
                }
            });
        } else {
            throw line.Fault("unknown entry \"" + std::string(kind) + "\"");
        }
    }
    if (!has_mean || !has_scale) throw std::runtime_error("frame classifier: no mean or no scale line");
    if (std::find(hidden_seen.begin(), hidden_seen.end(), 0) != hidden_seen.end() ||
        std::find(output_seen.begin(), output_seen.end(), 0) != output_seen.end())
        throw std::runtime_error("frame classifier: a hidden or output unit is missing");
    return classifier;
}

std::string FrameClassifier::ToText() const {
    const int classes = FrameClasses();
    std::string text =
        "frame_classifier window " + std::to_string(window_) + " hidden " + std::to_string(hidden_) + "\n";
    text += "mean";
    for (const float value : mean)
        AppendNumber(text, value);
    text += "\nscale";
    for (const float value : scale)
        AppendNumber(text, value);
    text += "\n";
    for (int j = 0; j < hidden_; ++j) {
        text += "hidden " + std::to_string(j);
        AppendNumber(text, hidden_bias[static_cast<std::size_t>(j)]);
        for (int i = 0; i < Inputs(); ++i)
            AppendNumber(text, hidden_weights[static_cast<std::size_t>(i) * hidden_ + j]);
        text += "\n";
    }
    for (int c = 0; c < classes; ++c) {
        text += "output " + std::to_string(c);
        AppendNumber(text, output_bias[static_cast<std::size_t>(c)]);
        for (int j = 0; j < hidden_; ++j)
            AppendNumber(text, output_weights[static_cast<std::size_t>(j) * classes + c]);
        text += "\n";
    }
    return text;
}

void FrameClassifier::Input(const std::vector<float>& evidence, int frames, int t, float* input) const {
    const int classes = FrameClasses();
    for (int d = -window_; d <= window_; ++d) {
        const int at = std::clamp(t + d, 0, frames - 1);
        const float* frame = evidence.data() + static_cast<std::size_t>(at) * classes;
        for (int c = 0; c < classes; ++c) {
            const float value =
                (frame[c] - mean[static_cast<std::size_t>(c)]) / scale[static_cast<std::size_t>(c)];
            *input++ = std::clamp(value, -kLargestInput, kLargestInput);
        }
    }
}

void FrameClassifier::Forward(const float* input, float* hidden, float* logits) const {
    const int classes = FrameClasses();
    std::copy(hidden_bias.begin(), hidden_bias.end(), hidden);
    // Input by input over every hidden unit: the inner loop runs over contiguous weights.
    for (int i = 0; i < Inputs(); ++i) {
        const float x = input[i];
        const float* weights = hidden_weights.data() + static_cast<std::size_t>(i) * hidden_;
        for (int j = 0; j < hidden_; ++j)
            hidden[j] += x * weights[j];
    }
    for (int j = 0; j < hidden_; ++j)
        hidden[j] = std::max(0.0F, hidden[j]);
    std::copy(output_bias.begin(), output_bias.end(), logits);
    for (int j = 0; j < hidden_; ++j) {
        const float h = hidden[j];
        if (h == 0.0F) continue;
        const float* weights = output_weights.data() + static_cast<std::size_t>(j) * classes;
        for (int c = 0; c < classes; ++c)
            logits[c] += h * weights[c];
    }
}

std::vector<float> FrameClassifier::LogPosteriors(const std::vector<float>& evidence, int frames) const {
    const int classes = FrameClasses();
    std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)) * classes);
    std::vector<float> input(static_cast<std::size_t>(Inputs())), hidden(static_cast<std::size_t>(hidden_));
    for (int t = 0; t < frames; ++t) {
        float* logits = out.data() + static_cast<std::size_t>(t) * classes;
        Input(evidence, frames, t, input.data());
        Forward(input.data(), hidden.data(), logits);
        const float largest = *std::max_element(logits, logits + classes);
        double sum = 0.0;
        for (int c = 0; c < classes; ++c)
            sum += std::exp(static_cast<double>(logits[c] - largest));
        const auto log_sum = static_cast<float>(std::log(sum)) + largest;
        for (int c = 0; c < classes; ++c)
            logits[c] -= log_sum;
    }
    return out;
}

} // namespace tavimo::server
