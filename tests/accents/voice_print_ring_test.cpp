/*
 * Pins the geometry and colours of the voice print's dots with worked numbers, then the PNG
 * encoder that works on RGBA pixels. The layout tests go from the number of dots to rings and from
 * rings to positions; the colour test covers the blend by accuracy and the fade by coverage. The
 * encoder test takes the file apart by its chunk offsets and inflates the image data with zlib, so
 * it does not rely on the encoder to check itself.
 */
#include "accents/voice_print_ring.h"

#include <cmath>

#include <gtest/gtest.h>
#include <zlib.h>

#include "accents/png_image.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Colour;

TEST(VoicePrintRingTest, RingsFillFromTheCentreOut) {
    struct Case {
        int n;
        std::vector<int> circles;
    };
    // The rings hold 1, 6, 12 and 18 dots, which add up to 1, 7, 19 and 37. So 7 dots fit two
    // rings exactly, while 20 need a fourth; they are then spread over all four, not packed into
    // the inner ones. No dots give no rings.
    const Case cases[] = {{1, {1}}, {7, {1, 6}}, {20, {1, 3, 6, 10}}, {26, {1, 4, 8, 13}}, {0, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(VoicePrintRing::Layout(c.n).circles, c.circles) << c.n;
    // 40 dots exceed the 37 of four rings. The fifth holds 25, the whole part of 2π * 4 = 25.1,
    // and not 24.
    EXPECT_EQ(VoicePrintRing::Layout(40).circleCapacities, (std::vector<int>{1, 6, 12, 18, 25}));
}

TEST(VoicePrintRingTest, DotsAreStaggeredRingByRing) {
    VoicePrintData data;
    data.phonemes.assign(7, {1.0f, 1.0f});
    const auto dots = VoicePrintRing::Place(data, 300.0f);
    ASSERT_EQ(dots.size(), 7u);
    EXPECT_FLOAT_EQ(dots[0].x, 0.0f);
    EXPECT_FLOAT_EQ(dots[0].y, 0.0f);
    // Two rings: elements of 100 pixels; the ring after the centre starts at half the centre's step (π).
    EXPECT_NEAR(dots[1].x, -100.0f, 1e-3);
    EXPECT_NEAR(dots[1].y, 0.0f, 1e-3);
    // Three steps of 60° after dot 1, so on the opposite side; only its distance from the centre
    // is checked.
    EXPECT_NEAR(std::hypot(dots[4].x, dots[4].y), 100.0f, 1e-3);
    EXPECT_EQ(dots[1].size, 100);
}

TEST(VoicePrintRingTest, ColourShowsAccuracyAndCoverageShowsSaturationAndSize) {
    EXPECT_EQ(VoicePrintRing::DotColour(0.9f, 0.0f), (Colour{0.5f, 0.5f, 0.5f, 1})); // no coverage: grey
    EXPECT_EQ(VoicePrintRing::DotColour(0.0f, 1.0f), (Colour{1, 0, 0, 1}));
    // The engine's yellow, the same the prompt gives a word that is neither right nor wrong.
    EXPECT_EQ(VoicePrintRing::DotColour(0.5f, 1.0f), (Colour{1, 0.92f, 0.016f, 1}));
    EXPECT_EQ(VoicePrintRing::DotColour(0.5f, 1.0f), tavimo::engine::Palette::yellow);
    EXPECT_EQ(VoicePrintRing::DotColour(1.0f, 1.0f), (Colour{0, 1, 0, 1}));
    // Accuracy 0.75 lies halfway between yellow and green, and coverage 0.5 then mixes that half
    // and half with grey: red comes to 0.5 and green to 0.25 + 0.48 = 0.73.
    const Colour halfway = VoicePrintRing::DotColour(0.75f, 0.5f);
    EXPECT_FLOAT_EQ(halfway.r, 0.5f * 0.5f + 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(halfway.g, 0.5f * 0.5f + 0.5f * (0.5f * 0.92f + 0.5f * 1.0f));
    // The size grows from 40 % of the element at no coverage to all of it at full coverage, so an
    // untried dot stays visible. For the last case that is 10 * (0.4 + 0.6 * 0.25) = 5.5.
    EXPECT_EQ(VoicePrintRing::DotSize(100.0f, 0.0f), 40);
    EXPECT_EQ(VoicePrintRing::DotSize(100.0f, 1.0f), 100);
    EXPECT_EQ(VoicePrintRing::DotSize(10.0f, 0.25f), 6); // 5.5 rounds to even
}

TEST(PngImageTest, EncodesTheDrawnPixels) {
    PngImage image(8, 4, Colour{1, 1, 1, 1});
    image.FillDisc(2.0f, 2.0f, 3.0f, Colour{1, 0, 0, 1});
    EXPECT_EQ(image.Pixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(image.Pixel(7, 3), 0xffffffffu);
    const std::string png = image.Encode();
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width 8 and height 4 as big-endian numbers, after the signature (8 bytes), the chunk length
    // (4) and its type (4). The explicit length keeps the zero bytes in the string.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x08\0\0\0\x04", 8));
    // The image data inflates to one filter byte and 8 RGBA pixels per row.
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // The four bytes before a chunk's type hold its data length, highest byte first. The casts to
    // unsigned char stop bytes from 0x80 up from being sign-extended and spoiling the sum.
    const auto length = static_cast<uLong>((static_cast<unsigned char>(png[idat - 4]) << 24) |
                                           (static_cast<unsigned char>(png[idat - 3]) << 16) |
                                           (static_cast<unsigned char>(png[idat - 2]) << 8) |
                                           static_cast<unsigned char>(png[idat - 1]));
    // Exactly 4 rows of 33 bytes, 132 in all. More data would make uncompress fail, and less shows
    // in rawLength.
    std::string raw(4 * (1 + 8 * 4), '\0');
    uLongf rawLength = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLength,
                         reinterpret_cast<const Bytef*>(png.data() + idat + 4), length),
              Z_OK);
    EXPECT_EQ(rawLength, raw.size());
    // Skips row 0 (33 bytes), the filter byte of row 1 and its pixel 0 (4 bytes), which leads to
    // offset 38.
    EXPECT_EQ(raw.substr(1 + 33 + 4, 4), std::string("\xff\0\0\xff", 4)); // row 1, pixel 1
    // The file ends with the type of an empty chunk and its 4-byte checksum, so the type starts 8
    // bytes before the end.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

} // namespace
} // namespace MERAK::LQ
