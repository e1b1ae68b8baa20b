// The frame classifier: its text file, the evidence it reads, and the frame evidence the scorer gives
// each phone with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "server/accent_variants.h"
#include "server/expected_words.h"
#include "server/frame_classifier.h"
#include "server/phone_decoder.h"
#include "server/score_calibration.h"
#include "server/shipped_judgement.h"
#include "server/utterance_scorer.h"
#include "support/test_folders.h"
#include "synthesised_pcm.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

// A network that calls the class whose senones lie nearest the frame's best the likeliest, by as much as
// they are nearer: one hidden unit per class, 6 - the class's standardised distance (never below 0,
// since inputs stay within 6), and each output reads its own unit.
FrameClassifier NearestClass(float scale) {
    const int classes = FrameClasses();
    FrameClassifier classifier(FrameClassifier::Shape{0, {classes}, 0});
    std::fill(classifier.scale.begin(), classifier.scale.end(), scale);
    FrameClassifier::Layer& hidden = classifier.layers[0];
    FrameClassifier::Layer& output = classifier.layers[1];
    for (int c = 0; c < classes; ++c) {
        hidden.weights[static_cast<std::size_t>(c) * classes + c] = -1.0F;
        hidden.bias[static_cast<std::size_t>(c)] = 6.0F;
        output.weights[static_cast<std::size_t>(c) * classes + c] = 1.0F;
    }
    return classifier;
}

TEST(FrameClassifierTest, ReadsBackWhatItWritesAndGivesChancesThatAddUp) {
    FrameClassifier classifier = NearestClass(100.0F);
    classifier.mean[3] = 12.5F;
    classifier.layers[1].bias[7] = -0.25F;
    const std::string text = classifier.ToText();
    EXPECT_EQ(text.rfind("frame_classifier window 0 hidden 40\nmean 0 0 0 12.5 ", 0), 0u);
    const FrameClassifier read = FrameClassifier::Parse("# made by hand\n\n" + text);
    EXPECT_EQ(read.ToText(), text);
    EXPECT_EQ(read.Window(), 0);
    EXPECT_EQ(read.Form().hidden, std::vector<int>{40});
    EXPECT_EQ(read.Cepstra(), 0);

    // Two frames: the first nearest class 2, the second nearest class 5 (and silence far off).
    const int classes = FrameClasses();
    std::vector<float> evidence(static_cast<std::size_t>(2 * classes), 400.0F);
    evidence[2] = 0.0F;
    evidence[static_cast<std::size_t>(classes) + 5] = 0.0F;
    const std::vector<float> chances = read.LogPosteriors(evidence, 2);
    for (int t = 0; t < 2; ++t) {
        const auto begin = chances.begin() + static_cast<std::ptrdiff_t>(t) * classes;
        double sum = 0.0;
        for (auto at = begin; at != begin + classes; ++at)
            sum += std::exp(static_cast<double>(*at));
        EXPECT_NEAR(sum, 1.0, 1e-5);
        EXPECT_EQ(std::max_element(begin, begin + classes) - begin, t == 0 ? 2 : 5);
    }
    // 4 scales nearer: e^4 times likelier.
    EXPECT_NEAR(chances[2] - chances[0], 4.0, 1e-5);

    // A window of one frame either side reads the frames next to it, the ends repeated.
    FrameClassifier wide(FrameClassifier::Shape{1, {1}, 0});
    wide.layers[0].weights[0] = 1.0F; // earliest frame's class 0
    wide.layers[1].weights[0] = 1.0F; // into class 0
    std::vector<float> input(static_cast<std::size_t>(wide.Inputs()));
    std::vector<float> frames(static_cast<std::size_t>(3 * classes), 0.0F);
    frames[0] = 1.0F;
    frames[static_cast<std::size_t>(classes)] = 2.0F;
    wide.Input(frames, 3, 0, input.data());
    EXPECT_EQ(input[0], 1.0F); // before the first frame: the first again
    wide.Input(frames, 3, 2, input.data());
    EXPECT_EQ(input[0], 2.0F); // the frame before the last
    EXPECT_EQ(input[static_cast<std::size_t>(2 * classes)], 0.0F);
    // Standardised inputs are held within 6 scales.
    frames[0] = 1e5F;
    wide.Input(frames, 3, 0, input.data());
    EXPECT_EQ(input[0], 6.0F);
}

// Two hidden layers over the evidence and one feature of the front end: class 3 leads every other class
// by three times the feature where it is above 0, and by nothing where it is not.
FrameClassifier FeatureDriven() {
    FrameClassifier classifier(FrameClassifier::Shape{0, {1, 1}, 1});
    classifier.layers[0].weights[static_cast<std::size_t>(FrameClasses())] = 1.0F; // the feature
    classifier.layers[1].weights[0] = 2.0F;
    classifier.layers[2].weights[3] = 1.5F;
    return classifier;
}

TEST(FrameClassifierTest, TwoLayersOverTheFeaturesReadBackAndFollowTheFeature) {
    const FrameClassifier classifier = FeatureDriven();
    const std::string text = classifier.ToText();
    EXPECT_EQ(text.rfind("frame_classifier window 0 hidden 1 1 cepstra 1\n", 0), 0u);
    EXPECT_NE(text.find("\nhidden2 0 0 2\n"), std::string::npos);
    const FrameClassifier read = FrameClassifier::Parse(text);
    EXPECT_EQ(read.ToText(), text);
    EXPECT_EQ(read.Form().hidden, (std::vector<int>{1, 1}));
    EXPECT_EQ(read.Cepstra(), 1);
    EXPECT_EQ(read.InputsPerFrame(), FrameClasses() + 1);
    EXPECT_FALSE(read.Form().scaled);
    std::string scaled_text = text;
    scaled_text.replace(0, scaled_text.find('\n'), "frame_classifier window 0 hidden 1 1 cepstra 1 scaled");
    const FrameClassifier scaled = FrameClassifier::Parse(scaled_text);
    EXPECT_TRUE(scaled.Form().scaled);
    EXPECT_EQ(scaled.ToText(), scaled_text);

    const int classes = FrameClasses();
    const int per_frame = read.InputsPerFrame();
    std::vector<float> inputs(static_cast<std::size_t>(2 * per_frame), 0.0F);
    inputs[static_cast<std::size_t>(classes)] = 1.0F;              // the first frame's feature
    inputs[static_cast<std::size_t>(per_frame + classes)] = -1.0F; // the second's
    const std::vector<float> chances = read.LogPosteriors(inputs, 2);
    EXPECT_NEAR(chances[3] - chances[0], 3.0, 1e-5);
    EXPECT_NEAR(chances[static_cast<std::size_t>(classes) + 3] - chances[static_cast<std::size_t>(classes)],
                0.0, 1e-6);
    // Frames of evidence alone are not what it reads.
    EXPECT_THROW(read.LogPosteriors(std::vector<float>(static_cast<std::size_t>(2 * classes)), 2),
                 std::runtime_error);
}

TEST(FrameClassifierTest, RefusesFilesThatDoNotRead) {
    // An old file, of the evidence alone and one hidden layer, and a file of the new form.
    const std::string good = NearestClass(50.0F).ToText();
    const std::string two_layers = FeatureDriven().ToText();
    auto replaced_in = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        return replaced_in(good, from, to);
    };
    const auto last_line = good.rfind("output 39");
    struct Case {
        std::string text;
        const char* fault;
    };
    const Case cases[] = {
        {"", "the file is empty"},
        {"# nothing\n", "the file is empty"},
        {replaced("window 0", "window 9"),
         "line 1: expected \"frame_classifier window W hidden H [H2] [cepstra D [scaled]]\""},
        {replaced("hidden 40\n", "hidden 0\n"), "line 1: expected"},
        {replaced("frame_classifier", "classifier"), "line 1: expected"},
        {replaced("scale 50", "scale 0"), "line 3: a scale must be above 0"},
        {replaced("scale 50", "scale nan"), "line 3: not a number"},
        {replaced("scale 50", "scale 5e7"), "line 3: not a number within"},
        {replaced("mean 0 ", "mean "), "line 2: expected 40 numbers after \"mean\""},
        {replaced("hidden 0 6 ", "hidden 0 6 1 "), "line 4: expected 41 numbers after \"hidden\""},
        {replaced("hidden 1 ", "hidden 0 "), "line 5: unit 0 is given twice"},
        {replaced("hidden 1 ", "hidden 40 "), "line 5: expected a unit from 0 to 39"},
        {replaced("output 3 ", "outputs 3 "), "unknown entry \"outputs\""},
        {good + good.substr(good.find("mean"), good.find("scale") - good.find("mean")),
         "\"mean\" is given twice"},
        {good.substr(0, last_line), "a hidden or output unit is missing"},
        {replaced("\nscale", "\n#scale"), "no mean or no scale line"},
        {replaced("hidden 40\n", "hidden 40 40 40\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden 40 cepstra 0\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden 40 cepstra\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden cepstra 2\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden 40 cepstra 2 sideways\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden 40 cepstra 2 scaled 2\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden 40 scaled\n"), "line 1: expected"},
        {replaced("hidden 40\n", "hidden 40 cepstra 2\n"), "line 2: expected 42 numbers after \"mean\""},
        {replaced("output 3 ", "hidden2 3 "), "unknown entry \"hidden2\""},
        {two_layers.substr(0, two_layers.find("hidden2")) + two_layers.substr(two_layers.find("output")),
         "a hidden or output unit is missing"},
        {replaced_in(two_layers, "hidden2 0 0 2", "hidden2 0 0 2 2"),
         "line 5: expected 2 numbers after \"hidden2\""},
    };
    for (const Case& c : cases) {
        try {
            FrameClassifier::Parse(c.text);
            ADD_FAILURE() << c.fault;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos)
                << c.fault << ": " << error.what();
        }
    }
}

const MERAK::LQ::Lexicon& Words() {
    static const MERAK::LQ::Lexicon lexicon("HOUSE  HH AW1 S\nKEEP  K IY1 P\n");
    return lexicon;
}

TEST(FrameClassifierTest, ThePhonesOfTheWordSaidGetMoreOfTheFramesChancesThanThoseOfAnotherWord) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const std::vector<std::int16_t> pcm = test::SynthesisedPcm("house");

    // The acoustic model's own picture: per frame, per class, at or behind the frame's best senone, and
    // some class holds the best of most frames (the rest belong to noise models).
    const Hearing hearing = decoder.Listen(pcm);
    const std::vector<float> evidence = FrameEvidence(hearing.scores, decoder.Model());
    const int classes = FrameClasses();
    ASSERT_EQ(evidence.size(), static_cast<std::size_t>(hearing.scores.Frames()) * classes);
    int at_best = 0;
    for (int t = 0; t < hearing.scores.Frames(); ++t) {
        const auto begin = evidence.begin() + static_cast<std::ptrdiff_t>(t) * classes;
        EXPECT_GE(*std::min_element(begin, begin + classes), 0.0F);
        at_best += *std::min_element(begin, begin + classes) == 0.0F ? 1 : 0;
    }
    EXPECT_GT(at_best, hearing.scores.Frames() * 3 / 4);
    // A classifier that reads the front end's features gets them beside the evidence, frame by frame.
    const int length = hearing.FeatureLength();
    ASSERT_EQ(length, 39);
    const std::vector<float> inputs = FrameInputs(hearing, decoder.Model(), {0, {1}, length});
    ASSERT_EQ(inputs.size(), static_cast<std::size_t>(hearing.scores.Frames()) * (classes + length));
    const int last = hearing.scores.Frames() - 1;
    const float* last_inputs = inputs.data() + static_cast<std::size_t>(last) * (classes + length);
    EXPECT_TRUE(std::equal(last_inputs, last_inputs + classes,
                           evidence.begin() + static_cast<std::ptrdiff_t>(last) * classes));
    EXPECT_TRUE(std::equal(last_inputs + classes, last_inputs + classes + length,
                           hearing.features.begin() + static_cast<std::ptrdiff_t>(last) * length));
    EXPECT_EQ(FrameInputs(hearing, decoder.Model(), {}), evidence);
    // Scaled over the recording, each feature has a mean of 0 and a spread of 1 there, whatever its own.
    const std::vector<float> scaled = FrameInputs(hearing, decoder.Model(), {0, {1}, length, true});
    ASSERT_EQ(scaled.size(), inputs.size());
    for (const int d : {0, 12, 20, 38}) {
        double sum = 0.0, square = 0.0, raw_square = 0.0;
        for (int t = 0; t <= last; ++t) {
            const auto at = static_cast<std::size_t>(t) * (classes + length) + classes + d;
            sum += scaled[at];
            square += scaled[at] * scaled[at];
            raw_square += inputs[at] * inputs[at];
        }
        EXPECT_NEAR(sum / (last + 1), 0.0, 1e-4) << d;
        EXPECT_NEAR(square / (last + 1), 1.0, 1e-3) << d;
        EXPECT_GT(std::abs(raw_square / (last + 1) - 1.0), 0.01) << d;
    }
    EXPECT_TRUE(std::equal(scaled.begin(), scaled.begin() + classes, evidence.begin()));
    try {
        FrameInputs(hearing, decoder.Model(), {0, {1}, 40});
        ADD_FAILURE() << "more features than the front end makes";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("the front end makes 39"), std::string::npos)
            << error.what();
    }

    auto judged_as = [&](const char* transcript, bool with_classifier) {
        ScoringSettings settings;
        if (with_classifier)
            settings.frames = std::make_shared<FrameEnsemble>(std::vector{NearestClass(20.0F)});
        std::vector<JudgedPhone> judged;
        UtteranceScorer(settings).Score(
            decoder, pcm, ExpectedWords(transcript, Words(), AccentVariants(Words())), nullptr, &judged);
        return judged;
    };
    // Without a classifier the frame evidence stays 0, and nothing else moves with one.
    const auto plain = judged_as("HOUSE", false);
    const auto own = judged_as("HOUSE", true);
    ASSERT_EQ(own.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    double word_posterior = 0.0, word_margin = 0.0;
    int frames = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        ASSERT_TRUE(own[i].evidence && plain[i].evidence);
        const PhoneEvidence& with = *own[i].evidence;
        EXPECT_EQ(plain[i].evidence->frame_posterior, 0.0);
        EXPECT_EQ(plain[i].evidence->word_frame_margin, 0.0);
        EXPECT_EQ(with.fit, plain[i].evidence->fit);
        EXPECT_EQ(with.frames, plain[i].evidence->frames);
        EXPECT_LT(with.frame_posterior, 0.0);
        EXPECT_LE(with.frame_margin, 0.0);
        EXPECT_LE(with.frame_posterior, with.frame_margin);
        word_posterior += with.frames * with.frame_posterior;
        word_margin += with.frames * with.frame_margin;
        frames += with.frames;
    }
    // The word's are its phones' weighted by their frames, the same for every phone of it.
    for (const JudgedPhone& phone : own) {
        EXPECT_NEAR(phone.evidence->word_frame_posterior, word_posterior / frames, 1e-9);
        EXPECT_NEAR(phone.evidence->word_frame_margin, word_margin / frames, 1e-9);
    }
    // Forced along another word's phones, the frames give those phones far less.
    const auto impostor = judged_as("KEEP", true);
    ASSERT_FALSE(impostor.empty());
    ASSERT_TRUE(impostor.front().evidence.has_value());
    EXPECT_LT(impostor.front().evidence->word_frame_posterior,
              own.front().evidence->word_frame_posterior - 1.0);
    EXPECT_LT(impostor.front().evidence->word_frame_margin, own.front().evidence->word_frame_margin - 1.0);

    // A calibration weighs the new evidence by name, and knows it needs the classifier.
    const auto calibration =
        ScoreCalibration::Parse("pass_at 0.5\nframe_margin 2\nword_frame_posterior 0.5\n");
    EXPECT_TRUE(WeighsFrames(calibration));
    EXPECT_FALSE(WeighsFrames(ScoreCalibration::Parse("pass_at 0.5\nfit 1\nword_fit 1\n")));
    EXPECT_DOUBLE_EQ(calibration.LogOdds(*own[1].evidence),
                     2.0 * own[1].evidence->frame_margin + 0.5 * own[1].evidence->word_frame_posterior);
}

// Before the shipped files are read (so this runs first): a classifier that does not read leaves the
// settings to judge alone, the calibration with it.
TEST(FrameClassifierTest, AShippedFileThatDoesNotReadLeavesTheSettingsToJudge) {
    const tavimo::test::TempFolder assets;
    std::filesystem::create_directories(assets / "server");
    tavimo::test::WriteFile(assets / "server" / "score_calibration.txt", "pass_at 0.5\nframe_margin 1\n");
    tavimo::test::WriteFile(assets / "server" / "frame_classifier.txt", "frame_classifier window 1\n");
    engine::Resources::Instance().SetRoot(assets.path());
    ScoringSettings settings;
    EXPECT_FALSE(UseShippedJudgement(settings));
    EXPECT_FALSE(settings.calibration);
    EXPECT_FALSE(settings.frames);
    std::filesystem::remove(assets / "server" / "frame_classifier.txt");
    EXPECT_FALSE(UseShippedJudgement(settings));
    EXPECT_FALSE(settings.calibration);
}

TEST(FrameClassifierTest, TheShippedJudgementReadsAndWeighsTheShippedClassifiersEvidence) {
    engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
    ScoringSettings settings;
    ASSERT_TRUE(UseShippedJudgement(settings));
    ASSERT_TRUE(settings.calibration && settings.frames);
    EXPECT_TRUE(WeighsFrames(*settings.calibration));
    EXPECT_EQ(settings.calibration->withhold,
              Withholding::kNone); // the candidates the accent rule reads stay the settings'
    EXPECT_EQ(settings.frames->Form().window, 5);
    // Read once, shared by every server after.
    ScoringSettings again;
    ASSERT_TRUE(UseShippedJudgement(again));
    EXPECT_EQ(again.calibration, settings.calibration);
    EXPECT_EQ(again.frames, settings.frames);
}

} // namespace
} // namespace tavimo::server
