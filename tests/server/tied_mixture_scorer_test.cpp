#include "server/tied_mixture_scorer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/phone_decoder.h"
#include "sphinx_reference.h"
#include "synthesised_pcm.h"

namespace tavimo::server {
namespace {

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
        ASSERT_GT(reference.scores.Frames(), 30) << text;
        ASSERT_EQ(ours.scores.Frames(), reference.scores.Frames()) << text;
        ASSERT_EQ(ours.scores.Senones(), reference.scores.Senones()) << text;
        int differing = 0, largest = 0;
        for (int frame = 0; frame < ours.scores.Frames(); ++frame) {
            for (int senone = 0; senone < ours.scores.Senones(); ++senone) {
                const int apart =
                    std::abs(ours.scores.At(frame, senone) - reference.scores.At(frame, senone));
                if (apart != 0) {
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
