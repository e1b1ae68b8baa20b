/*
 * Turns the evidence about one phone into log-odds, a support value and a verdict, by a linear
 * model read from text. Parse fills the bias, the weights and the phone offsets; LogOdds adds them
 * up, and Support and Passes both set that sum against the log-odds of pass_at. Values in
 * FeaturesOf and names in kFeatureNames are matched by position alone, so a feature has to be
 * added or moved in both at once.
 */
#include "server/score_calibration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>

#include "server/phone_decoder.h"
#include "server/table_lines.h"

namespace tavimo::server {
namespace {

constexpr double kLargestWeight = 1000.0;
// The alignment cannot make a phone shorter than its model's three states; a phone there was mostly
// forced into audio with no room for it.
constexpr int kFewestFrames = 3;
// Support is a tenth at the bar: log(0.1 / 0.9).
constexpr double kLogitOfBar = -2.1972245773362196;

// The shortest text that reads back as the same number.
std::string Decimal(double value) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code is not looked at.
    char number[40];
    const auto written = std::to_chars(number, number + sizeof number, value);
    return std::string(number, written.ptr);
}

} // namespace

Features FeaturesOf(const PhoneEvidence& evidence) {
    // The fifth value is a flag, 1 at three frames or fewer. The lower limit of 1 inside the
    // logarithm turns a phone of 0 frames into 0 instead of minus infinity.
    return {evidence.fit,
            evidence.fit_alone,
            evidence.loop,
            evidence.shortfall,
            evidence.frames <= kFewestFrames ? 1.0 : 0.0,
            std::log(std::max(1, evidence.frames)),
            evidence.word_fit,
            evidence.word_loop,
            evidence.word_shortfall,
            evidence.word_weakest,
            evidence.word_gap,
            evidence.rival,
            evidence.speech_loop,
            evidence.speech_spread,
            evidence.frame_posterior,
            evidence.frame_margin,
            evidence.word_frame_posterior,
            evidence.word_frame_margin};
}

bool WeighsFrames(const ScoreCalibration& calibration) {
    for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
        // Both prefixes are needed, since "word_frame_margin" does not start with "frame_". A new
        // classifier feature must carry one of them to be noticed here.
        if (kFeatureNames[i].starts_with("frame_") || kFeatureNames[i].starts_with("word_frame_")) {
            if (calibration.weights[i] != 0.0) return true;
        }
    }
    return false;
}

bool Withholds(Withholding rule, bool accent_word, bool droppable, bool breathed) {
    // Tested before the rule, so a breathed phone stays among the candidates even under kAll.
    if (breathed) return false;
    switch (rule) {
    case Withholding::kNone:
        return false;
    case Withholding::kAll:
        return true;
    case Withholding::kExceptDroppable:
        return !droppable;
    case Withholding::kOutsideAccentWords:
        return !accent_word;
    }
    return false;
}

// One offset per model phone from the start, so Parse and LogOdds can index by a phone's position
// without checking the size.
ScoreCalibration::ScoreCalibration() : phone_offsets(ModelPhones().size(), 0.0) {}

ScoreCalibration ScoreCalibration::Parse(std::string_view text) {
    ScoreCalibration calibration;
    std::set<std::string, std::less<>> seen;
    bool has_pass_at = false;
    const auto& phones = ModelPhones();
    for (const TableLine& line : TableLines(text, "score calibration")) {
        const auto& fields = line.fields;
        auto fault = [&line](const std::string& what) { return line.Fault(what); };
        const bool per_phone = fields.front() == "phone";
        if (fields.size() != (per_phone ? 3u : 2u))
            throw fault("expected \"NAME WEIGHT\", \"phone PHONE WEIGHT\" or \"pass_at P\"");
        std::string name(fields.front());
        // The phone becomes part of the key, so entries for two different phones can stand
        // together while a second one for the same phone is refused.
        if (per_phone) name += " " + std::string(fields[1]);
        if (!seen.insert(name).second) throw fault("\"" + name + "\" is given twice");
        double value = 0.0;
        if (!ReadFiniteNumber(fields.back(), value)) throw fault("not a number");
        if (fields.front() == "withhold") {
            // Compared before the cast, which would otherwise cut 1.5 down to 1 and accept it.
            if (value != 0.0 && value != 1.0 && value != 2.0 && value != 3.0)
                throw fault("withhold must be 0, 1, 2 or 3");
            calibration.withhold = static_cast<Withholding>(static_cast<int>(value));
            continue;
        }
        if (fields.front() == "pass_at") {
            // Both ends are excluded because log(p / (1 - p)) is infinite at 0 and at 1, and no
            // finite evidence could then move the verdict.
            if (!(value > 0.0 && value < 1.0)) throw fault("pass_at must lie between 0 and 1");
            calibration.pass_at = value;
            has_pass_at = true;
            continue;
        }
        if (std::abs(value) > kLargestWeight) throw fault("the weight is not within ±1000");
        if (per_phone) {
            const auto at = std::find(phones.begin(), phones.end(), fields[1]);
            if (at == phones.end()) throw fault("unknown phone");
            calibration.phone_offsets[static_cast<std::size_t>(at - phones.begin())] = value;
        } else if (fields.front() == "bias") {
            calibration.bias = value;
        } else {
            const auto at = std::find(kFeatureNames.begin(), kFeatureNames.end(), fields.front());
            if (at == kFeatureNames.end()) throw fault("unknown feature");
            calibration.weights[static_cast<std::size_t>(at - kFeatureNames.begin())] = value;
        }
    }
    // Other entries fall back to their defaults when left out; this one must be given, although
    // the field starts at 0.5.
    if (!has_pass_at) throw std::runtime_error("score calibration: no pass_at line");
    return calibration;
}

double ScoreCalibration::LogOdds(const PhoneEvidence& evidence) const {
    const Features features = FeaturesOf(evidence);
    double z = bias;
    for (std::size_t i = 0; i < features.size(); ++i)
        z += weights[i] * features[i];
    const auto& phones = ModelPhones();
    const auto at = std::find(phones.begin(), phones.end(), evidence.phone);
    // A phone outside the model's list gets no offset and raises no error; its other evidence
    // still counts.
    if (at != phones.end()) z += phone_offsets[static_cast<std::size_t>(at - phones.begin())];
    return z;
}

double ScoreCalibration::Support(const PhoneEvidence& evidence) const {
    // Shifts the log-odds so that the bar falls on a support of a tenth. With pass_at 0.5 the bar
    // is 0: log-odds of 0 give 1 / (1 + 9) = 0.1, and log-odds of about 2.2 give 0.5.
    const double bar = std::log(pass_at / (1.0 - pass_at));
    return 1.0 / (1.0 + std::exp(-(LogOdds(evidence) - bar + kLogitOfBar)));
}

bool ScoreCalibration::Passes(const PhoneEvidence& evidence) const {
    // Compares in log-odds, without the exponential in Support, so its rounding cannot tip a phone
    // that lies right at the bar.
    return LogOdds(evidence) >= std::log(pass_at / (1.0 - pass_at));
}

std::string ScoreCalibration::ToText() const {
    // Written even at its default, as Parse refuses a text without it. Weights and offsets of 0
    // can be left out below because Parse starts from 0.
    std::string text = "pass_at " + Decimal(pass_at) + "\n";
    if (withhold != Withholding::kNone)
        text += "withhold " + std::to_string(static_cast<int>(withhold)) + "\n";
    text += "bias " + Decimal(bias) + "\n";
    for (std::size_t i = 0; i < kFeatureNames.size(); ++i) {
        if (weights[i] != 0.0) text += std::string(kFeatureNames[i]) + " " + Decimal(weights[i]) + "\n";
    }
    const auto& phones = ModelPhones();
    for (std::size_t q = 0; q < phones.size(); ++q) {
        if (phone_offsets[q] != 0.0) text += "phone " + phones[q] + " " + Decimal(phone_offsets[q]) + "\n";
    }
    return text;
}

} // namespace tavimo::server
