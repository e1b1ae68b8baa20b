#include "server/phone_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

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

} // namespace
} // namespace tavimo::server
