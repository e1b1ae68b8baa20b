/*
 * Checks TiedMixtureScorer first on a tiny model, then on the installed one against PocketSphinx.
 * A scorer is built from mixtures and the phone definition that names their senones, and its
 * constructor must refuse mixtures that do not fit. Score then turns a flat run of features into
 * one score per frame and senone. The last test runs PhoneDecoder and a PocketSphinx listener on
 * the same synthesised audio and wants equal scores and equal segments, with no tolerance.
 */
#include "server/tied_mixture_scorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model_definition.h"
#include "server/phone_decoder.h"
#include "sphinx_reference.h"
#include "synthesised_pcm.h"

namespace tavimo::server {
namespace {

TEST(TiedMixtureScorerTest, ScoresEachFrameFromItsBestSenone) {
    const AcousticModel phones = AcousticModel::Parse(test::TinyDefinition().Bytes());
    const TiedMixtureScorer scorer(test::TinyMixtures(), phones, 1.0001);
    ASSERT_EQ(scorer.FrameLength(), 1);
    // With a frame length of 1, these six values are six frames.
    const std::vector<float> features = {0.0f, 1.5f, 3.0f, 4.0f, -2.0f, 7.0f};
    const SenoneScores scores = scorer.Score(features, 6);
    ASSERT_EQ(scores.Frames(), 6);
    ASSERT_EQ(scores.Senones(), 18);
    for (int frame = 0; frame < 6; ++frame) {
        // Lower is better: the best senone of each frame scores 0 and the others lie at or above
        // it. The minimum is therefore checked frame by frame, not over the whole table.
        int best = scores.At(frame, 0);
        for (int senone = 0; senone < 18; ++senone) {
            EXPECT_GE(scores.At(frame, senone), 0) << frame << " " << senone;
            best = std::min(best, static_cast<int>(scores.At(frame, senone)));
        }
        EXPECT_EQ(best, 0) << "frame " << frame;
    }
    // At 0 the SIL codebook's first Gaussian fits best, and so the senone that weighs it most.
    EXPECT_EQ(scores.At(0, 0), 0);
    EXPECT_GT(scores.At(0, 1), 0);
    // Senones with the same codebook and weights score the same.
    EXPECT_EQ(scores.At(3, 9), scores.At(3, 17)) << "AA senones weighing Gaussian 1";
    // Six values cannot be five frames of length 1, so the frame count has to match the features
    // exactly.
    EXPECT_THROW(scorer.Score(features, 5), std::invalid_argument);
}

// Values no trained model holds still give scores the decoder can search.
TEST(TiedMixtureScorerTest, OutlandishModelValuesStillGiveScores) {
    const AcousticModel phones = AcousticModel::Parse(test::TinyDefinition().Bytes());
    TiedMixtureModel model = test::TinyMixtures();
    // 3e38 is close to the largest float, about 3.4e38, and the square of 1e30 does not fit a
    // float at all. Distances worked out from such values can overflow, yet no score may come out
    // negative.
    model.means.values[5] = 3e38f;
    model.variances.values[6] = 1e-30f;
    model.variances.values[7] = 3e38f;
    const TiedMixtureScorer scorer(model, phones, 1.0001);
    const SenoneScores scores = scorer.Score(std::vector<float>{1e30f, -1e30f, 0.0f}, 3);
    for (int frame = 0; frame < 3; ++frame)
        for (int senone = 0; senone < 18; ++senone)
            EXPECT_GE(scores.At(frame, senone), 0);
}

TEST(TiedMixtureScorerTest, RefusesMixturesOfAnotherModel) {
    const AcousticModel phones = AcousticModel::Parse(test::TinyDefinition().Bytes());
    struct Fault {
        const char* name;
        std::function<void(TiedMixtureModel&)> change;
    };
    const Fault faults[] = {
        {"a codebook short",
         [](TiedMixtureModel& m) {
             // 2 codebooks x 4 densities = 8 values. Copying the means over the variances keeps
             // the two alike, so the mixtures are consistent in themselves and only the phone
             // definition shows that a codebook is absent.
             m.means.codebooks = 2;
             m.means.values.resize(8);
             m.variances = m.means;
         }},
        {"fewer Gaussians than are kept",
         [](TiedMixtureModel& m) {
             // 3 codebooks x 3 densities = 9 values, and the weights shrink to match. The sizes
             // all agree, which leaves the low number of densities as the only reason to refuse.
             m.means.densities = 3;
             m.means.values.resize(9);
             m.variances = m.means;
             m.weights.densities = 3;
             m.weights.values.resize(3 * 18);
         }},
        {"variances of other Gaussians", [](TiedMixtureModel& m) { m.variances.values.pop_back(); }},
        {"weights of other streams", [](TiedMixtureModel& m) { m.weights.streams = 2; }},
        {"means short of their counts",
         [](TiedMixtureModel& m) {
             // The variances take the same cut, so they still agree with the means; the fault
             // shows only against the counts, which ask for 3 x 4 = 12 values where 11 remain.
             m.means.values.pop_back();
             m.variances = m.means;
         }},
        {"weights of other senones",
         [](TiedMixtureModel& m) {
             // The weights match their own count of 17 senones, but the phone definition has 18.
             m.weights.senones = 17;
             m.weights.values.resize(4 * 17);
         }},
    };
    for (const Fault& fault : faults) {
        TiedMixtureModel model = test::TinyMixtures();
        fault.change(model);
        EXPECT_THROW(TiedMixtureScorer(model, phones, 1.0001), std::runtime_error) << fault.name;
    }
}

// Our evaluation of the tied mixtures must give every senone in every frame the very score
// PocketSphinx gives it, and its search over those scores the very path PocketSphinx's own decode
// finds. One decoder hears the phrases one after another, as a worker does; each reference decoder
// is fresh.
TEST(TiedMixtureScorerTest, ScoresEverySenoneAsPocketSphinxDoes) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    for (const char* text : {"Hello, how are you today?", "The weather is lovely this morning", "Yes"}) {
        const std::vector<std::int16_t> audio = test::SynthesisedPcm(text);
        const Hearing ours = decoder.Listen(audio);
        const Hearing reference = test::PocketSphinxListener(TAVIMO_SPHINX_MODEL_DIR).Listen(audio);
        // Two empty or very short decodes would agree without proving anything, so the reference
        // must have heard a real stretch of speech.
        ASSERT_GT(reference.scores.Frames(), 30) << text;
        // The shapes must match before the loops below, which index both score tables with the
        // bounds of ours.
        ASSERT_EQ(ours.scores.Frames(), reference.scores.Frames()) << text;
        ASSERT_EQ(ours.scores.Senones(), reference.scores.Senones()) << text;
        int differing = 0, largest = 0;
        for (int frame = 0; frame < ours.scores.Frames(); ++frame) {
            for (int senone = 0; senone < ours.scores.Senones(); ++senone) {
                const int apart =
                    std::abs(ours.scores.At(frame, senone) - reference.scores.At(frame, senone));
                if (apart != 0) {
                    // Only the first five differences of a phrase are reported singly, since one
                    // systematic error could touch each senone in each frame. Counting goes on,
                    // and the check after the loops reports the largest.
                    if (differing < 5)
                        ADD_FAILURE() << text << ": frame " << frame << " senone " << senone << " scores "
                                      << ours.scores.At(frame, senone) << " against "
                                      << reference.scores.At(frame, senone);
                    ++differing;
                }
                largest = std::max(largest, apart);
            }
        }
        EXPECT_EQ(differing, 0) << text << ": largest difference " << largest;
        // An ASSERT, because the loop indexes both segment lists with the length of ours.
        ASSERT_EQ(ours.free.size(), reference.free.size()) << text;
        for (std::size_t i = 0; i < ours.free.size(); ++i) {
            EXPECT_EQ(ours.free[i].word, reference.free[i].word) << text << " segment " << i;
            EXPECT_EQ(ours.free[i].first_frame, reference.free[i].first_frame) << text << " segment " << i;
            EXPECT_EQ(ours.free[i].last_frame, reference.free[i].last_frame) << text << " segment " << i;
            EXPECT_EQ(ours.free[i].acoustic_score, reference.free[i].acoustic_score)
                << text << " segment " << i;
        }
    }
}

} // namespace
} // namespace tavimo::server
