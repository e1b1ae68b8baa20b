// The trained judgement of a phone: its text file, the fit that makes it, and the scorer that uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/resources.h"
#include "engine/speech_synthesizer.h"
#include "server/accent_variants.h"
#include "server/expected_words.h"
#include "server/logistic_regression.h"
#include "server/phone_decoder.h"
#include "server/score_calibration.h"
#include "server/utterance_scorer.h"
#include "support/test_folders.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

// Sets what the tests vary and leaves the other fields at their defaults, which must add nothing
// to the log-odds: the exact sums below hold although the calibration also weighs word_gap.
PhoneEvidence Evidence(const char* phone, double fit, int frames) {
    PhoneEvidence evidence;
    evidence.phone = phone;
    evidence.fit = fit;
    evidence.frames = frames;
    return evidence;
}

TEST(ScoreCalibrationTest, ReadsBackWhatItWritesAndPutsATenthAtPassAt) {
    // The text mixes a comment, a blank line, a CRLF ending, leading spaces and a tab, none of
    // which may change what is read.
    const auto calibration = ScoreCalibration::Parse("# fitted\n\npass_at 0.25\r\nbias 2\n  fit\t0.05\n"
                                                     "squeezed -1.5\nphone HH 0.75\nword_gap 0.01\n");
    EXPECT_EQ(calibration.pass_at, 0.25);
    // log-odds 2 + 0.05 * -20 = 1; squeezed (3 frames or fewer) takes 1.5 more, HH gets 0.75 back.
    EXPECT_DOUBLE_EQ(calibration.LogOdds(Evidence("AA", -20.0, 8)), 1.0);
    EXPECT_DOUBLE_EQ(calibration.LogOdds(Evidence("AA", -20.0, 3)), -0.5);
    EXPECT_DOUBLE_EQ(calibration.LogOdds(Evidence("HH", -20.0, 3)), 0.25);
    // Where the chance reaches pass_at (log-odds log(1/3)) the support is a tenth, and it rises with it.
    const double at_bar = (std::log(0.25 / 0.75) - 2.0) / 0.05;
    // at_bar solves 2 + 0.05 * fit = log(1/3), which gives a fit of about -61.97.
    EXPECT_NEAR(calibration.Support(Evidence("AA", at_bar, 8)), 0.1, 1e-12);
    EXPECT_LT(calibration.Support(Evidence("AA", at_bar - 1.0, 8)), 0.1);
    EXPECT_GT(calibration.Support(Evidence("AA", at_bar + 1.0, 8)), 0.1);
    // ToText writes in an order of its own, with phones last, whatever order the input had.
    // Reading its text and writing it again must therefore change nothing.
    EXPECT_EQ(ScoreCalibration::Parse(calibration.ToText()).ToText(), calibration.ToText());
    EXPECT_EQ(calibration.ToText(),
              "pass_at 0.25\nbias 2\nfit 0.05\nsqueezed -1.5\nword_gap 0.01\nphone HH 0.75\n");
    EXPECT_EQ(calibration.withhold, Withholding::kNone);
    // The step of 1e-9 to either side keeps rounding at the bar itself from deciding the result.
    EXPECT_TRUE(calibration.Passes(Evidence("AA", at_bar + 1e-9, 8)));
    EXPECT_FALSE(calibration.Passes(Evidence("AA", at_bar - 1e-9, 8)));
    // The recording's fit over its speech weighs like any other feature.
    const auto withholding = ScoreCalibration::Parse("pass_at 0.5\nwithhold 1\nspeech_loop 0.5\n");
    EXPECT_EQ(withholding.withhold, Withholding::kAll);
    PhoneEvidence loose = Evidence("AA", 0.0, 8);
    loose.speech_loop = -4.0;
    // With no bias line the bias is 0, so the sum is 0.5 * -4 = -2.
    EXPECT_DOUBLE_EQ(withholding.LogOdds(loose), -2.0);
    EXPECT_EQ(ScoreCalibration::Parse(withholding.ToText()).ToText(), withholding.ToText());
    const auto sparing = ScoreCalibration::Parse("pass_at 0.5\nwithhold 2\n");
    EXPECT_EQ(sparing.withhold, Withholding::kExceptDroppable);
    // The bias is written even when it is 0 and was not given, while features without a weight are
    // left out.
    EXPECT_EQ(sparing.ToText(), "pass_at 0.5\nwithhold 2\nbias 0\n");
    EXPECT_EQ(ScoreCalibration::Parse("pass_at 0.5\nwithhold 3\n").withhold,
              Withholding::kOutsideAccentWords);
    EXPECT_EQ(ScoreCalibration::Parse("pass_at 0.5\nwithhold 3\n").ToText(),
              "pass_at 0.5\nwithhold 3\nbias 0\n");
    // Withholding nothing is the default, so its line is dropped on writing.
    EXPECT_EQ(ScoreCalibration::Parse("pass_at 0.5\nwithhold 0\n").ToText(), "pass_at 0.5\nbias 0\n");
}

TEST(ScoreCalibrationTest, WithholdingSparesABreathedHAndWhatItsFormLeavesToTheAccentRule) {
    struct Case {
        Withholding rule;
        bool accent_word, droppable, breathed, withholds;
    };
    // The two rows for kAll that differ in `breathed` alone show the breath deciding. Under the
    // other rules a droppable sound of an accent word is spared already, breathed or not. The rows
    // for kExceptDroppable and kOutsideAccentWords part at an accent word's sound that is not
    // droppable: the first withholds it, the second does not.
    const Case cases[] = {
        {Withholding::kNone, false, false, false, false},
        {Withholding::kNone, true, true, false, false},
        {Withholding::kAll, false, false, false, true},
        {Withholding::kAll, true, true, false, true},
        {Withholding::kAll, true, true, true, false},
        {Withholding::kExceptDroppable, false, false, false, true},
        {Withholding::kExceptDroppable, true, false, false, true},
        {Withholding::kExceptDroppable, true, true, false, false},
        {Withholding::kExceptDroppable, true, true, true, false},
        {Withholding::kOutsideAccentWords, false, false, false, true},
        {Withholding::kOutsideAccentWords, true, false, false, false},
        {Withholding::kOutsideAccentWords, true, true, false, false},
        {Withholding::kOutsideAccentWords, true, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Withholds(c.rule, c.accent_word, c.droppable, c.breathed), c.withholds)
            << static_cast<int>(c.rule) << c.accent_word << c.droppable << c.breathed;
}

TEST(ScoreCalibrationTest, RefusesLinesThatDoNotRead) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Each fault is looked for as a part of the message, line number included where a line is to
    // blame; a missing pass_at has none. The bounds 0 and 1 are refused for pass_at, whose
    // log-odds would be infinite there. 1e400 is beyond a double and so not a number, while 2000
    // reads well but is refused as a weight.
    const Case cases[] = {
        {"bias 1\n", "no pass_at line"},
        {"pass_at 0.5\nfit\n", "line 2: expected"},
        {"pass_at 0.5\nfit 1 2\n", "line 2: expected"},
        {"pass_at 0.5\nphone AA\n", "line 2: expected"},
        {"pass_at 0.5\nloudness 1\n", "line 2: unknown feature"},
        {"pass_at 0.5\nphone QQ 1\n", "line 2: unknown phone"},
        {"pass_at 0.5\nfit 1x\n", "line 2: not a number"},
        {"pass_at 0.5\nfit nan\n", "line 2: not a number"},
        {"pass_at 0.5\nfit 1e400\n", "line 2: not a number"},
        {"pass_at 0.5\nfit 2000\n", "line 2: the weight"},
        {"pass_at 1\n", "line 1: pass_at must lie"},
        {"pass_at 0\n", "line 1: pass_at must lie"},
        {"pass_at 0.5\nfit 1\nfit 2\n", "line 3: \"fit\" is given twice"},
        {"pass_at 0.5\nphone AA 1\nphone AA 2\n", "line 3: \"phone AA\" is given twice"},
        {"pass_at 0.5\npass_at 0.6\n", "line 2: \"pass_at\" is given twice"},
        {"pass_at 0.5\nwithhold 0.5\n", "line 2: withhold must be 0, 1, 2 or 3"},
        {"pass_at 0.5\nwithhold 4\n", "line 2: withhold must be 0, 1, 2 or 3"},
        {"pass_at 0.5\nwithhold -1\n", "line 2: withhold must be 0, 1, 2 or 3"},
        {"pass_at 0.5\nwithhold 1\nwithhold 1\n", "line 3: \"withhold\" is given twice"},
    };
    for (const Case& c : cases) {
        try {
            ScoreCalibration::Parse(c.text);
            // Reached when Parse accepted the text. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos) << c.text << error.what();
        }
    }
}

TEST(ScoreCalibrationTest, TheLogisticFitFindsTheModelBehindItsLabelsAndThePenaltyShrinksIt) {
    // Labels drawn from log-odds 2x - y + 0.5 with a fixed sequence of thresholds.
    std::vector<std::vector<double>> rows;
    std::vector<int> labels;
    unsigned state = 12345;
    auto uniform = [&] {
        // A generator of its own gives the same rows on each run, wrapping around in unsigned
        // arithmetic. The low 8 bits are dropped, as they repeat after short periods in a
        // generator of this kind; the next 24, divided by 2^24, lie in [0, 1).
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xFFFFFF) / static_cast<double>(0x1000000);
    };
    for (int i = 0; i < 20000; ++i) {
        // x and y are drawn in separate declarators, which fixes their order. As arguments of one
        // call they could be drawn either way round, and the data would differ between compilers.
        const double x = 4.0 * uniform() - 2.0, y = 4.0 * uniform() - 2.0;
        const double p = 1.0 / (1.0 + std::exp(-(2.0 * x - y + 0.5)));
        rows.push_back({x, y});
        // The label is 1 with probability p: at x = y = 0 that is 1 / (1 + e^-0.5), about 0.62.
        labels.push_back(uniform() < p ? 1 : 0);
    }
    const auto weights = FitLogistic(rows, labels, 0.0);
    // One weight per column, then the intercept last.
    ASSERT_EQ(weights.size(), 3u);
    // The labels are random draws, so the fit comes near the true weights without meeting them;
    // the tolerances leave room for that.
    EXPECT_NEAR(weights[0], 2.0, 0.15);
    EXPECT_NEAR(weights[1], -1.0, 0.1);
    EXPECT_NEAR(weights[2], 0.5, 0.1);
    EXPECT_NEAR(LogisticLogOdds(weights, {1.0, 1.0}), weights[0] + weights[1] + weights[2], 1e-12);
    const auto shrunk = FitLogistic(rows, labels, 1e5);
    // The same rows with a heavy penalty: both slopes must shrink well below their true sizes of 2
    // and 1. Nothing is asked of the intercept.
    EXPECT_LT(std::abs(shrunk[0]), 0.5);
    EXPECT_LT(std::abs(shrunk[1]), 0.5);
    // Labels that one column separates completely still give a finite model under a penalty.
    const auto separated = FitLogistic({{-1.0}, {-0.5}, {0.5}, {1.0}}, {0, 0, 1, 1}, 1.0);
    // Without a penalty a steeper slope would fit these labels better without end, so no finite
    // best would exist.
    EXPECT_TRUE(std::isfinite(separated[0]) && separated[0] > 0.0);
    // Rows of unequal length and an empty set leave nothing to fit and must be refused.
    EXPECT_THROW(FitLogistic({{1.0}, {1.0, 2.0}}, {0, 1}, 1.0), std::invalid_argument);
    EXPECT_THROW(FitLogistic({}, {}, 1.0), std::invalid_argument);
}

// Built on the first call and kept until the program ends, so the reference stays valid for
// whatever is made from it.
const MERAK::LQ::Lexicon& HouseLexicon() {
    static const MERAK::LQ::Lexicon lexicon("HOUSE  HH AW1 S\n");
    return lexicon;
}

// Synthesizes "house" once and scores the same samples under many calibrations and settings.
// Differences between the runs then come from those alone, and the evidence reported must be
// enough to work out each score again.
TEST(ScoreCalibrationTest, TheScorerReportsWhatEachPhoneWasJudgedOnAndTheCalibrationDecides) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("house");
    std::vector<std::int16_t> pcm;
    // Clamped before scaling, because a sample beyond 1.0 would not fit in 16 bits: 1.2 becomes
    // 32767.
    for (const float sample : speech.samples)
        pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)));
    const auto words = ExpectedWords("HOUSE", HouseLexicon(), AccentVariants(HouseLexicon()));

    // Empty text leaves the settings without a calibration, which gives the baseline the later
    // runs are compared with. A null `judged` asks for no evidence.
    auto scored_with = [&](const std::string& text, std::vector<JudgedPhone>* judged,
                           ScoringSettings settings = {}) {
        if (!text.empty())
            settings.calibration = std::make_shared<ScoreCalibration>(ScoreCalibration::Parse(text));
        return UtteranceScorer(settings).Score(decoder, pcm, words, nullptr, judged);
    };
    // Keeps the tokens between <s> and </s> and drops the markers and whatever lies outside them,
    // so that index i is the word's phone i, in step with the judged list.
    auto phones_of = [](const std::vector<ScoredToken>& tokens) {
        std::vector<ScoredToken> phones;
        bool inside = false;
        for (const ScoredToken& token : tokens) {
            if (token.token == "<s>" || token.token == "</s>")
                inside = token.token == "<s>";
            else if (inside)
                phones.push_back(token);
        }
        return phones;
    };
    // Passes easily: the log-odds 3 + 0.01 * fit stay above the bar of 0 until the fit falls to
    // -300.
    const std::string lenient = "pass_at 0.5\nbias 3\nfit 0.01\n";
    std::vector<JudgedPhone> judged;
    const auto said = phones_of(scored_with(lenient, &judged));
    ASSERT_EQ(said.size(), 3u);
    ASSERT_EQ(judged.size(), 3u);
    const auto calibration = ScoreCalibration::Parse(lenient);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(judged[i].evidence.has_value());
        const PhoneEvidence& evidence = *judged[i].evidence;
        EXPECT_EQ(evidence.phone, said[i].token);
        EXPECT_GT(evidence.frames, 0);
        EXPECT_LE(evidence.fit, 0.0);
        EXPECT_LE(evidence.fit_alone, 0.0);
        // The weakest fit in the word is a minimum over its phones, so it cannot exceed the fit of
        // one of them.
        EXPECT_LE(evidence.word_weakest, evidence.fit);
        // The speaker's fit over the recording's speech is the same for every phone.
        EXPECT_LT(evidence.speech_loop, 0.0);
        EXPECT_LT(evidence.speech_spread, 0.0);
        EXPECT_EQ(evidence.speech_loop, judged[0].evidence->speech_loop);
        EXPECT_EQ(evidence.speech_spread, judged[0].evidence->speech_spread);
        // Worked out again from the reported evidence by a calibration parsed separately, so
        // evidence that left out something the score used would show here.
        EXPECT_DOUBLE_EQ(said[i].score, calibration.Support(evidence)) << said[i].token;
    }
    // ... and whatever the transcript: an impostor's words are not lifted by it.
    static const MERAK::LQ::Lexicon other_lexicon("NOSE  N OW1 Z\n");
    // These settings have no calibration, and the evidence must be filled in all the same.
    std::vector<JudgedPhone> impostor;
    ScoringSettings plain;
    UtteranceScorer(plain).Score(decoder, pcm,
                                 ExpectedWords("NOSE", other_lexicon, AccentVariants(other_lexicon)), nullptr,
                                 &impostor);
    ASSERT_FALSE(impostor.empty());
    ASSERT_TRUE(impostor[0].evidence.has_value());
    EXPECT_EQ(impostor[0].evidence->speech_loop, judged[0].evidence->speech_loop);
    EXPECT_EQ(impostor[0].evidence->speech_spread, judged[0].evidence->speech_spread);

    // The calibration gives the score; what the candidates hear stays the settings'.
    auto offers_itself = [](const ScoredToken& phone) {
        // Whether a phone stands among its own candidates; this is how the checks below see that
        // it was withheld.
        return std::any_of(phone.candidates.begin(), phone.candidates.end(),
                           [&](const Candidate& c) { return c.token == phone.token; });
    };
    auto same_candidates = [](const std::vector<ScoredToken>& a, const std::vector<ScoredToken>& b) {
        // ASSERT_EQ returns from this lambda alone: lists of different length are not indexed, and
        // the test goes on after the failure.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].candidates, b[i].candidates) << a[i].token;
    };
    const auto settings_alone = phones_of(scored_with("", nullptr));
    // If a phone were missing from its own candidates already, the later checks that withholding
    // removes it would prove nothing.
    ASSERT_TRUE(std::all_of(settings_alone.begin(), settings_alone.end(), offers_itself));
    same_candidates(said, settings_alone);
    // A calibration that believes nothing was said scores every phone 0, and the settings' candidates
    // still hold each (the app passes them on those); withholding, it takes them out.
    const auto doubted = phones_of(scored_with("pass_at 0.5\nbias -50\n", nullptr));
    same_candidates(doubted, settings_alone);
    // A bias of -50 leaves a chance of about e^-50, and no other weight is given, so the evidence
    // plays no part. The score must be exactly 0, not merely small.
    for (const ScoredToken& phone : doubted)
        EXPECT_EQ(phone.score, 0.0) << phone.token;
    // phones_of returns a vector of its own, which the loop keeps alive after the scorer's token
    // list is gone.
    for (const ScoredToken& phone : phones_of(scored_with("pass_at 0.5\nwithhold 1\nbias -50\n", nullptr))) {
        EXPECT_EQ(phone.score, 0.0) << phone.token;
        EXPECT_FALSE(offers_itself(phone)) << phone.token;
    }
    // Sparing what an accent may drop, the h the word's variant drops keeps the settings' candidates
    // (the accent rule hears a dropped h by its absence there); the other phones lose themselves.
    static const MERAK::LQ::Lexicon h_dropping("HOUSE  HH AW1 S\nHOUSE_NO_H  AW1 S\n");
    const auto dropping_words = ExpectedWords("HOUSE", h_dropping, AccentVariants(h_dropping));
    // The checks below rest on this: the variant without the h makes HH, and no other phone of the
    // word, droppable.
    ASSERT_EQ(dropping_words.at(0).droppable, std::vector<std::string>{"HH"});
    // As scored_with, but for the word with a variant, with default settings and already cut down
    // to its phones.
    auto dropping_scored = [&](const std::string& text, std::vector<JudgedPhone>* judged) {
        ScoringSettings settings;
        if (!text.empty())
            settings.calibration = std::make_shared<ScoreCalibration>(ScoreCalibration::Parse(text));
        return phones_of(UtteranceScorer(settings).Score(decoder, pcm, dropping_words, nullptr, judged));
    };
    const auto dropping_alone = dropping_scored("", nullptr);
    std::vector<JudgedPhone> spared_judged;
    const auto spared = dropping_scored("pass_at 0.5\nwithhold 2\nbias -50\n", &spared_judged);
    ASSERT_EQ(spared.size(), 3u);
    ASSERT_EQ(dropping_alone.size(), spared.size());
    ASSERT_EQ(spared_judged.size(), spared.size());
    for (std::size_t i = 0; i < spared.size(); ++i) {
        const bool may_drop = spared[i].token == "HH";
        // The baseline must offer each phone, so that its absence from the spared run is due to
        // the withholding.
        ASSERT_TRUE(offers_itself(dropping_alone[i])) << spared[i].token;
        EXPECT_EQ(spared_judged[i].droppable, may_drop) << spared[i].token;
        EXPECT_EQ(spared[i].score, 0.0) << spared[i].token;
        // Checks both directions at once: HH must still offer itself, AW and S must not.
        EXPECT_EQ(offers_itself(spared[i]), may_drop) << spared[i].token;
        if (may_drop) EXPECT_EQ(spared[i].candidates, dropping_alone[i].candidates);
    }
    // Withholding everywhere takes the h out too.
    for (const ScoredToken& phone : dropping_scored("pass_at 0.5\nwithhold 1\nbias -50\n", nullptr))
        EXPECT_FALSE(offers_itself(phone)) << phone.token;
    // Withholding outside the accent catalogue's words leaves every candidate of a word with a variant as
    // the settings hear it, the sounds its variant keeps too; a word without one loses its phones.
    std::vector<JudgedPhone> outside_judged;
    const auto kept = dropping_scored("pass_at 0.5\nwithhold 3\nbias -50\n", &outside_judged);
    ASSERT_EQ(kept.size(), dropping_alone.size());
    ASSERT_EQ(outside_judged.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // accent_word belongs to the whole word, so AW and S carry it too, although HH alone is
        // droppable.
        EXPECT_TRUE(outside_judged[i].accent_word) << kept[i].token;
        EXPECT_EQ(kept[i].score, 0.0) << kept[i].token;
        EXPECT_EQ(kept[i].candidates, dropping_alone[i].candidates) << kept[i].token;
    }
    // The same rule on the word without a variant. The scoring runs once, before the first pass of
    // the loop, so plain_judged is complete when it is read afterwards.
    std::vector<JudgedPhone> plain_judged;
    for (const ScoredToken& phone :
         phones_of(scored_with("pass_at 0.5\nwithhold 3\nbias -50\n", &plain_judged))) {
        EXPECT_EQ(phone.score, 0.0) << phone.token;
        EXPECT_FALSE(offers_itself(phone)) << phone.token;
    }
    for (const JudgedPhone& phone : plain_judged)
        EXPECT_FALSE(phone.accent_word);
    // Settings that fail every phone offer none of them; a calibration that passes them gives them a
    // score, and the candidates still say they were not heard.
    ScoringSettings strict;
    // A bar that fails each phone by the settings, while the lenient calibration passes it, so
    // that the two verdicts disagree.
    strict.fail_below = 1000.0;
    std::vector<JudgedPhone> strict_judged;
    const auto rescued = phones_of(scored_with(lenient, &strict_judged, strict));
    // The baseline needs the same strict settings, because the candidates follow the settings and
    // not the calibration.
    same_candidates(rescued, phones_of(scored_with("", nullptr, strict)));
    ASSERT_EQ(strict_judged.size(), rescued.size());
    for (std::size_t i = 0; i < rescued.size(); ++i) {
        EXPECT_FALSE(offers_itself(rescued[i])) << rescued[i].token;
        EXPECT_FALSE(strict_judged[i].offered) << rescued[i].token;
        // `judged` comes from the first lenient run, with default settings: the same calibration
        // and audio, yet offered there. The flag thus follows the settings.
        EXPECT_TRUE(judged[i].offered) << rescued[i].token;
        // A tenth is the support at pass_at, so a score of 0.1 or more means the calibration
        // passed the phone.
        EXPECT_GE(rescued[i].score, 0.1) << rescued[i].token;
    }
}

} // namespace
} // namespace tavimo::server
