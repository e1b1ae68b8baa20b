// Frame classifiers averaged: one network's file must read and score as before, and more networks must
// average their chances as their header says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/safe_file.h"
#include "server/frame_classifier.h"
#include "server/frame_ensemble.h"
#include "support/test_folders.h"

namespace tavimo::server {
namespace {

// A network that gives every frame the same chances: the softmax of `logits` (class by class, the rest
// at 0).
FrameClassifier Fixed(const std::vector<float>& logits) {
    // Only the output biases are set. The weights stay 0, so the input never reaches the output.
    FrameClassifier network(FrameClassifier::Shape{0, {1}, 0});
    // There must be no more logits than classes, since the index is not checked here.
    for (std::size_t c = 0; c < logits.size(); ++c)
        network.layers[1].bias[c] = logits[c];
    return network;
}

// The index is flat: frame * classes + class.
double Chance(const std::vector<float>& log_chances, std::size_t at) {
    return std::exp(static_cast<double>(log_chances[at]));
}

TEST(FrameEnsembleTest, OneNetworksFileReadsWritesAndScoresAsThatNetwork) {
    std::string error;
    // The limit is 64 MiB; a missing or larger file stops the test with the reader's message.
    const auto shipped = engine::ReadWholeFile(
        tavimo::test::BuiltAssets() / "server" / "frame_classifier.txt", 64u << 20, &error);
    ASSERT_TRUE(shipped) << error;
    const FrameClassifier network = FrameClassifier::Parse(*shipped);
    const FrameEnsemble read = FrameEnsemble::Parse(*shipped);
    ASSERT_EQ(read.Networks().size(), 1u);
    EXPECT_EQ(read.ToText(), network.ToText());
    std::vector<float> inputs(static_cast<std::size_t>(3 * network.InputsPerFrame()));
    // The values climb from 0 to 900 in steps of 90 and start over, so the network sees varied
    // input.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = static_cast<float>(i % 11) * 90.0F;
    // The comparison is exact, so a lone network's result must come through without a rounding
    // step such as exp followed by log.
    EXPECT_EQ(read.LogPosteriors(inputs, 3), network.LogPosteriors(inputs, 3));
}

TEST(FrameEnsembleTest, AveragesTheNetworksLogChancesOrTheirChancesAsTheHeaderSays) {
    // The logits of classes 0 and 1 are swapped between the two, so both softmaxes have the same
    // divisor: e^4 + 1 + e^2 + 37 for the other classes, about 100.
    const std::vector<FrameClassifier> networks{Fixed({4.0F, 0.0F, 2.0F}), Fixed({0.0F, 4.0F, 2.0F})};
    const int classes = FrameClasses();
    const std::vector<float> inputs(static_cast<std::size_t>(2 * classes), 100.0F);
    const auto first = networks[0].LogPosteriors(inputs, 2), second = networks[1].LogPosteriors(inputs, 2);
    for (const auto mean : {FrameEnsemble::Mean::kLogChances, FrameEnsemble::Mean::kChances}) {
        const FrameEnsemble ensemble(networks, mean);
        const std::string text = ensemble.ToText();
        const bool logs = mean == FrameEnsemble::Mean::kLogChances;
        SCOPED_TRACE(logs);
        EXPECT_EQ(text.rfind(logs ? "frame_ensemble networks 2 mean log_chances\nframe_classifier window 0 "
                                  : "frame_ensemble networks 2 mean chances\nframe_classifier window 0 ",
                             0),
                  0u);
        // The comment and the blank line are skipped in reading and not kept, so writing gives
        // back the text without them.
        const FrameEnsemble read = FrameEnsemble::Parse("# two\n\n" + text);
        EXPECT_EQ(read.ToText(), text);
        EXPECT_EQ(read.Averaging(), mean);
        const std::vector<float> chances = read.LogPosteriors(inputs, 2);
        for (int t = 0; t < 2; ++t) {
            double sum = 0.0;
            for (int c = 0; c < classes; ++c)
                sum += Chance(chances, static_cast<std::size_t>(t * classes + c));
            // Averaged logs need normalising again: here the geometric means add up to only (3 *
            // e^2 + 37) / 100, about 0.59. Averaged chances add up to 1 by themselves.
            EXPECT_NEAR(sum, 1.0, 1e-5);
        }
        // The two networks disagree on classes 0 and 1 and agree on 2.
        if (logs) {
            // A geometric mean: 0 and 1 as likely as each other, each e^(2 - 2) = 1 times class 2.
            EXPECT_NEAR(chances[0], chances[2], 1e-5);
            EXPECT_NEAR(chances[1], chances[2], 1e-5);
            EXPECT_NEAR(chances[0] - chances[3], 2.0, 1e-5); // (4 + 0) / 2 over class 3's 0
        } else {
            // In numbers, class 0 gets (e^4 + 1) / 2 / 100, about 0.28, and class 2 keeps e^2 /
            // 100, about 0.07, where the geometric mean made them equal.
            for (int c = 0; c < 3; ++c) {
                const auto at = static_cast<std::size_t>(c);
                EXPECT_NEAR(Chance(chances, at), (Chance(first, at) + Chance(second, at)) / 2.0, 1e-6);
            }
            EXPECT_GT(chances[0], chances[2]); // a confident vote is not outweighed by the other's doubt
        }
    }
}

TEST(FrameEnsembleTest, RefusesEnsemblesThatDoNotRead) {
    const std::string one = Fixed({1.0F}).ToText();
    // Differs from the first network only in its window, 1 frame either side instead of 0.
    const std::string other = FrameClassifier(FrameClassifier::Shape{1, {1}, 0}).ToText();
    const std::string header = "frame_ensemble networks 2 mean log_chances\n";
    // Needed for the last case: the second network starts after the header line and all lines of
    // the first, and its scale is on its own third line.
    const int lines_of_one = static_cast<int>(std::count(one.begin(), one.end(), '\n'));
    std::string broken_second = one;
    // Relies on a new network's scales starting at 1. If the text were not found, replace would
    // throw std::out_of_range.
    broken_second.replace(broken_second.find("scale 1"), 7, "scale 0");
    struct Case {
        std::string text;
        std::string fault;
    };
    // Each fault is a part of the expected message, not all of it. The sizes 1 and 17 are both
    // refused, so an ensemble header needs at least 2 networks and fewer than 17.
    const Case cases[] = {
        {"frame_ensemble networks 1 mean log_chances\n" + one,
         "line 1: expected \"frame_ensemble networks N"},
        {"frame_ensemble networks 17 mean log_chances\n" + one, "line 1: expected"},
        {"frame_ensemble networks 2 mean median\n" + one + one, "line 1: expected"},
        {"frame_ensemble networks 2x mean chances\n" + one + one, "line 1: expected"},
        {"frame_ensemble networks 2\n" + one + one, "line 1: expected"},
        {header + one, "the header says 2 networks, the file holds 1"},
        {header + one + one + one, "the header says 2 networks, the file holds 3"},
        {header + "mean 0\n" + one + one, "line 2: expected a network's \"frame_classifier\" line"},
        {header + one + other, "the networks differ in shape"},
        // A fault inside the second network names the file's own line.
        {header + one + broken_second,
         "line " + std::to_string(1 + lines_of_one + 3) + ": a scale must be above 0"},
    };
    for (const Case& c : cases) {
        try {
            FrameEnsemble::Parse(c.text);
            ADD_FAILURE() << c.fault;
        } catch (const std::runtime_error& error) {
            // Checking the message shows that the intended rule refused the text, and not an
            // earlier one.
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos)
                << c.fault << ": " << error.what();
        }
    }
    // The constructor keeps the same rules for networks built in memory: at least one, and all of
    // one shape.
    EXPECT_THROW(FrameEnsemble({}), std::runtime_error);
    EXPECT_THROW(FrameEnsemble({Fixed({1.0F}), FrameClassifier(FrameClassifier::Shape{1, {1}, 0})}),
                 std::runtime_error);
}

} // namespace
} // namespace tavimo::server
