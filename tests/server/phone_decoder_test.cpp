#include "server/phone_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tavimo::server {
namespace {

// Each phone's mean length comes from its own transition matrix: vowels and diphthongs last longer
// than taps and stops, and nothing takes fewer frames than the three states it passes.
TEST(PhoneDecoderTest, KnowsHowLongEachPhoneOfTheModelLasts) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const AcousticModel& model = decoder.Model();
    for (int phone = 0; phone < model.PhoneCount(); ++phone)
        EXPECT_GE(decoder.ExpectedFrames(phone), 3.0) << model.PhoneName(phone);
    EXPECT_GT(decoder.ExpectedFrames(model.PhoneId("AY")), decoder.ExpectedFrames(model.PhoneId("D")));
    EXPECT_GT(decoder.ExpectedFrames(model.PhoneId("AW")), decoder.ExpectedFrames(model.PhoneId("AH")));
    EXPECT_THROW(decoder.ExpectedFrames(model.PhoneCount()), std::out_of_range);
}

// Audio too short for a frame, or for the shortest phone, hears nothing and aligns nothing; the same
// audio heard twice scores the same, whatever was heard between.
TEST(PhoneDecoderTest, ShortAudioHearsNothingAndAudioAlwaysScoresTheSame) {
    if (!std::filesystem::exists(std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    const PhoneGrammar one_phone = {2, 0, 1, {{0, 1, "AA", 1.0}}};
    for (const std::size_t samples : {std::size_t{1}, std::size_t{100}, std::size_t{400}}) {
        const Hearing hearing = decoder.Listen(std::vector<std::int16_t>(samples, 500));
        EXPECT_TRUE(hearing.free.empty()) << samples << " samples";
        EXPECT_TRUE(decoder.Align(hearing, one_phone).empty()) << samples << " samples";
    }
    std::vector<std::int16_t> tone(8000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(4000.0 * std::sin(static_cast<double>(i) * 0.15));
    const Hearing first = decoder.Listen(tone);
    decoder.Listen(std::vector<std::int16_t>(16000, -3000));
    const Hearing again = decoder.Listen(tone);
    ASSERT_EQ(first.scores.Frames(), again.scores.Frames());
    for (int frame = 0; frame < first.scores.Frames(); ++frame)
        for (int senone = 0; senone < first.scores.Senones(); senone += 97)
            ASSERT_EQ(first.scores.At(frame, senone), again.scores.At(frame, senone))
                << frame << " " << senone;
}

} // namespace
} // namespace tavimo::server
