#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// What the judgement of one phone of a word rests on, per frame of the phone in the decoder's log
// units (about a tenth of a nat each).
struct PhoneEvidence {
    std::string phone;      // raw ARPAbet, one of ModelPhones
    double fit = 0.0;       // its model in context behind the best model of any phone there (<= 0)
    double fit_alone = 0.0; // its better model, in context or alone, behind that best (<= 0)
    double loop = 0.0;      // the alignment's score behind the free phone loop's over its frames
    double shortfall = 0.0; // log by which it falls short of its model's length at the speaker's pace (<= 0)
    // How far the strongest other phone leads its fit beyond the lead that speech saying this phone gives
    // that other one (the competitor offsets): positive when another sound was more likely said.
    double rival = 0.0;
    int frames = 0;
    // The word's: the same over its phones, weighted by their frames; the lowest fit among them; and how
    // much better a free loop of phones explains the word's frames than the word does (negative when it
    // does better).
    double word_fit = 0.0;
    double word_loop = 0.0;
    double word_shortfall = 0.0;
    double word_weakest = 0.0;
    double word_gap = 0.0;
    // The recording's, whatever its transcript: per frame of the speech the free loop hears, how far its
    // path lies behind the frame's best senone, and how far the senones lie behind that best on average.
    // How loosely the model fits a speaker (a child, a learner) depends more on the speaker than on the
    // words, so a bar that moves with these can tell a speaker's own words from replaced ones.
    double speech_loop = 0.0;
    double speech_spread = 0.0;
    // A frame classifier's (when the scorer has one): over the phone's frames, the mean log chance it
    // gives the expected phone, and the mean by which that lies behind its likeliest class (<= 0); and
    // the same over the word's phones, weighted by their frames.
    double frame_posterior = 0.0;
    double frame_margin = 0.0;
    double word_frame_posterior = 0.0;
    double word_frame_margin = 0.0;
};

// The numbers a calibration weighs, in the order of kFeatureNames.
inline constexpr std::array<std::string_view, 18> kFeatureNames = {"fit",
                                                                   "fit_alone",
                                                                   "loop",
                                                                   "shortfall",
                                                                   "squeezed",
                                                                   "log_frames",
                                                                   "word_fit",
                                                                   "word_loop",
                                                                   "word_shortfall",
                                                                   "word_weakest",
                                                                   "word_gap",
                                                                   "rival",
                                                                   "speech_loop",
                                                                   "speech_spread",
                                                                   "frame_posterior",
                                                                   "frame_margin",
                                                                   "word_frame_posterior",
                                                                   "word_frame_margin"};
using Features = std::array<double, kFeatureNames.size()>;
Features FeaturesOf(const PhoneEvidence& evidence);

// A phone's judgement as a weighing of its evidence into log-odds that the phone was said, fitted on
// speakers' recordings by `tavimo voice-train --calibrate`, and the chance at which it passes. Kept as
// text, one entry a line: "bias W", "FEATURE W" (a name of kFeatureNames), "phone PHONE W" (an offset
// for one of ModelPhones), "pass_at P" and "withhold N" (N of Withholding); names left out weigh 0;
// empty lines and lines starting with "#" are skipped.
//
// The calibration gives a phone its score; the candidates, which the app's accent rule reads, stay what
// the settings hear. The app passes a phone whose score is not 0 or whose candidates hold its sound, so
// a calibration alone can only pass phones the settings fail; with "withhold 1" the expected phone is
// also left out of the candidates where the calibration fails it, and the calibration alone decides;
// "withhold 2" does so except for the phones the word's accented variants may drop, whose candidates
// stay the settings' so that the accent rule hears a dropped sound as the settings do; "withhold 3"
// only in words without accented variants, whose candidates the accent rule never reads, so that it
// hears every word of the accent catalogue as the settings do.
enum class Withholding { kNone = 0, kAll = 1, kExceptDroppable = 2, kOutsideAccentWords = 3 };

// Whether the expected phone leaves the candidates where the calibration fails it: a breathed h (one
// that counts as said by its loudness) always stays; under kExceptDroppable so does every phone an
// accented variant of its word may drop, and under kOutsideAccentWords every phone of a word that has
// accented variants (`accent_word`).
bool Withholds(Withholding rule, bool accent_word, bool droppable, bool breathed);

class ScoreCalibration {
public:
    ScoreCalibration();

    // Throws std::runtime_error naming the line when a line does not read, names an unknown feature or
    // phone, repeats an entry, gives a weight outside ±1000, a pass_at outside (0, 1) or a withhold
    // other than 0, 1, 2 or 3; or when pass_at is missing.
    static ScoreCalibration Parse(std::string_view text);

    // The model's log-odds that the phone was said.
    double LogOdds(const PhoneEvidence& evidence) const;
    // The support the scorer reports: a tenth exactly where the chance reaches pass_at, rising with it.
    double Support(const PhoneEvidence& evidence) const;
    // Whether the phone passes: its chance reaches pass_at (its support reaches a tenth).
    bool Passes(const PhoneEvidence& evidence) const;

    double bias = 0.0;
    Features weights{};
    std::vector<double> phone_offsets; // indexed as ModelPhones
    double pass_at = 0.5;
    Withholding withhold = Withholding::kNone; // see Withholds

    // The calibration as Parse reads it.
    std::string ToText() const;
};

// Whether a calibration weighs any of the frame classifier's features (then it needs the classifier).
bool WeighsFrames(const ScoreCalibration& calibration);

} // namespace tavimo::server
