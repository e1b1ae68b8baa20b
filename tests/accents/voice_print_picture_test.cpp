/*
 * Draws one small voice print with different inputs and compares the pixels. The image has three
 * bands from top to bottom: a title, a square of dots kSize pixels wide and a legend. The tests
 * work out the band limits themselves and take the dot positions and colours from VoicePrintRing,
 * so the picture is checked against the layout it should follow. Where one input changes, they
 * check that only its own band differs.
 */
#include "accents/voice_print_picture.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "accents/voice_print_ring.h"

namespace MERAK::LQ {
namespace {

// The title band is round(256 * 0.12) = 31 rows high, so the dots fill rows 31 to 286 and the
// legend starts at row 287.
constexpr int kSize = 256;

// A voice print of seven phonemes: the centre and one ring.
VoicePrintPicture Seven() {
    VoicePrintPicture picture;
    picture.symbols = {"θ", "ð", "h", "v", "w", "ɹ", "tʃ"};
    // Each pair is coverage, then accuracy, in the order of the symbols above: ð with {1, 0} is
    // fully covered and never passed.
    picture.data.phonemes = {{1.0f, 1.0f},  {1.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, 0.5f},
                             {0.5f, 0.75f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    // Set by hand and not derived from the dots, whose coverage-weighted accuracy would be 3.875 /
    // 5.5, about 70 %.
    picture.overallRating = 62;
    return picture;
}

// Packs a colour as red, green, blue, alpha from the highest byte down, with alpha always full.
// Channels must lie in 0 to 1, or they spill into their neighbours. The engine's yellow (1, 0.92,
// 0.016) gives 0xffeb04ff.
std::uint32_t Rgba(const Common::Model::Colour& colour) {
    auto channel = [](float value) { return static_cast<std::uint32_t>(std::lround(value * 255.0f)); };
    return channel(colour.r) << 24 | channel(colour.g) << 16 | channel(colour.b) << 8 | 0xffu;
}

// Looks for an exact match in the rows from top up to but not including bottom, so one blended
// pixel of a near colour does not count.
bool BandHolds(const PngImage& image, int top, int bottom, std::uint32_t rgba) {
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.Pixel(x, y) == rgba) return true;
        }
    }
    return false;
}

// Takes the width from the first image, so both must be equally wide and reach down to bottom.
int DifferingPixels(const PngImage& a, const PngImage& b, int top, int bottom) {
    int differing = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < a.Width(); ++x)
            differing += a.Pixel(x, y) != b.Pixel(x, y);
    }
    return differing;
}

TEST(VoicePrintPictureTest, DotsKeepTheRingLayoutBetweenATitleAndALegend) {
    const VoicePrintPicture picture = Seven();
    const PngImage image = DrawVoicePrint(picture, kSize);
    EXPECT_EQ(image.Width(), kSize);
    const int title = static_cast<int>(std::lround(kSize * 0.12f));
    EXPECT_GT(image.Height(), title + kSize);
    // The centre dot (full coverage, all passed) is green below its label; the ring lies where the
    // layout puts it.
    const VoicePrintRing::Rings rings = VoicePrintRing::Layout(7);
    // Two rings make an element about 85 pixels wide here. Sampling 0.4 of that, 34 pixels, below
    // a dot's centre stays inside its radius of about 43 and clear of the label.
    const float element = VoicePrintRing::ElementSize(rings, kSize);
    const int centreY = title + kSize / 2;
    EXPECT_EQ(image.Pixel(kSize / 2, centreY + static_cast<int>(element * 0.4f)),
              Rgba(VoicePrintRing::DotColour(1, 1)));
    const auto dots = VoicePrintRing::Place(picture.data, kSize);
    const int ringX = static_cast<int>(kSize / 2 + dots[1].x);
    // Dot positions are offsets from the centre with y pointing up, while image rows count
    // downwards, so y is subtracted.
    const int ringY = static_cast<int>(centreY - dots[1].y + element * 0.4f);
    EXPECT_EQ(image.Pixel(ringX, ringY), Rgba(VoicePrintRing::DotColour(0, 1))); // red: never passed
}

TEST(VoicePrintPictureTest, LabelsTitleRatingAndLegendAreDrawn) {
    const VoicePrintPicture picture = Seven();
    const PngImage image = DrawVoicePrint(picture, kSize);
    const int title = static_cast<int>(std::lround(kSize * 0.12f));

    VoicePrintPicture unlabelled = picture;
    unlabelled.symbols.clear();
    EXPECT_GT(DifferingPixels(image, DrawVoicePrint(unlabelled, kSize), title, title + kSize), 50);
    // The title band must not change at all, which shows that the symbols are drawn among the dots
    // only.
    EXPECT_EQ(DifferingPixels(image, DrawVoicePrint(unlabelled, kSize), 0, title), 0);

    VoicePrintPicture rated = picture;
    rated.overallRating = 7;
    EXPECT_GT(DifferingPixels(image, DrawVoicePrint(rated, kSize), 0, title), 20);
    // Covers dots and legend together: a new rating may touch nothing below the title.
    EXPECT_EQ(DifferingPixels(image, DrawVoicePrint(rated, kSize), title, image.Height()), 0);

    // The accuracy legend runs from red through the engine's yellow to green.
    const int legend = title + kSize;
    for (const auto& colour :
         {tavimo::engine::Palette::red, tavimo::engine::Palette::yellow, tavimo::engine::Palette::green})
        EXPECT_TRUE(BandHolds(image, legend, image.Height(), Rgba(colour))) << Rgba(colour);
    EXPECT_FALSE(BandHolds(image, legend, image.Height(), Rgba({1, 1, 0, 1}))); // no pure yellow

    const std::string png = DrawVoicePrintPng(picture, kSize);
    // Skips the first byte of the PNG signature, which is 0x89 and not a letter.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

} // namespace
} // namespace MERAK::LQ
