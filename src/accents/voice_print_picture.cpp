/*
 * Draws the voice print as a picture of three stacked parts: title band, ring square and legend.
 * DrawVoicePrint first chooses the fonts, then measures the legend with them, because the
 * picture's height must be known before it is created. The drawing functions then paint into that
 * one image, each given the top of its own part. Current takes the data from the VoicePrint store;
 * the drawing itself works only on the VoicePrintPicture passed in.
 */
#include "accents/voice_print_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "accents/voice_print.h"
#include "accents/voice_print_ring.h"
#include "engine/colour.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Colour;
using tavimo::engine::FontRaster;
using tavimo::engine::TextMask;
using tavimo::engine::ui::FontWeight;
namespace Palette = tavimo::engine::Palette;

constexpr Colour kBackground{0.1f, 0.1f, 0.12f, 1.0f};
constexpr Colour kText{0.92f, 0.92f, 0.94f, 1.0f};
constexpr Colour kFaintText{0.65f, 0.65f, 0.7f, 1.0f};
constexpr Colour kLabel{0.0f, 0.0f, 0.0f, 0.85f};

constexpr const char* kTitle = "Your voice print";

// The band above the ring square, as a share of the picture's width.
constexpr float kTitleShare = 0.12f;

enum class Align { Left, Centre, Right };

struct Fonts {
    FontRaster title;
    FontRaster body;
    FontRaster small;
};

// Converts a length designed for a 512 pixel wide picture: 16 becomes 32 at 1024. The floor of 6
// keeps text legible and margins present, so very small pictures do not shrink in proportion: 16
// at width 128 would be 4 but gives 6.
int Scaled(int size, float pixelsAt512) {
    return std::max(6, static_cast<int>(std::lround(pixelsAt512 * static_cast<float>(size) / 512.0f)));
}

// Text whose reference point is (x, y): its top edge at y, its left edge, centre or right edge at x.
void Write(PngImage& image, const FontRaster& font, const std::string& text, int x, int y, Align align,
           const Colour& colour) {
    const TextMask mask = font.Render(text);
    const int left = align == Align::Left ? x : align == Align::Centre ? x - mask.width / 2 : x - mask.width;
    image.DrawMask(mask, left, y, colour);
}

std::string RatingText(const VoicePrintPicture& picture) {
    return "overall rating " + std::to_string(picture.overallRating) + " of 100";
}

// The title and the rating share the band: the largest bold size, up to 22 pixels at 512, that
// leaves a margin on either side and between them.
FontRaster TitleFont(const VoicePrintPicture& picture, int size) {
    const int margin = Scaled(size, 16);
    int pixels = Scaled(size, 22);
    // Both texts are rendered at each size because their widths are only known from the mask. The
    // three margins are the left one, the right one and the gap between. The loop ends at 6 even
    // if the texts still do not fit.
    for (; pixels > 6; --pixels) {
        const FontRaster font(pixels, FontWeight::Bold);
        if (font.Render(kTitle).width + font.Render(RatingText(picture)).width + 3 * margin <= size) break;
    }
    return FontRaster(pixels, FontWeight::Bold);
}

void DrawTitle(PngImage& image, const Fonts& fonts, const VoicePrintPicture& picture, int size, int band) {
    const int margin = Scaled(size, 16);
    // Both texts take their top from the height of the same sample letter, so they stand on one
    // line whatever characters they hold.
    const int top = (band - fonts.title.Render("V").height) / 2;
    Write(image, fonts.title, kTitle, margin, top, Align::Left, kText);
    Write(image, fonts.title, RatingText(picture), size - margin, top, Align::Right, kText);
}

// Place returns dots relative to the ring's centre with y pointing up, whereas the image has y
// pointing down, hence the subtraction. An empty voice print gives no dots and leaves the square
// blank.
void DrawRing(PngImage& image, const VoicePrintPicture& picture, int size, int top) {
    const float centre = static_cast<float>(size) / 2.0f;
    const VoicePrintRing::Rings rings =
        VoicePrintRing::Layout(static_cast<int>(picture.data.phonemes.size()));
    const float elementSize = VoicePrintRing::ElementSize(rings, static_cast<float>(size));
    // The label size follows the cell and not the dot, so the symbols are equally large on small
    // and big dots. With 7 phonemes at width 512 a cell is 170.7 pixels and the label 51.
    const FontRaster label(std::max(6, static_cast<int>(elementSize * 0.3f)), FontWeight::Bold);
    const std::vector<VoicePrintRing::Dot> dots =
        VoicePrintRing::Place(picture.data, static_cast<float>(size));
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const VoicePrintRing::Dot& dot = dots[i];
        const float x = centre + dot.x;
        const float y = static_cast<float>(top) + centre - dot.y;
        image.FillDisc(x, y, static_cast<float>(dot.size), dot.colour);
        // Dots come in phoneme order, so the index also selects the symbol; a dot beyond the end
        // of the list stays without a label.
        if (i >= picture.symbols.size()) continue;
        const TextMask mask = label.Render(picture.symbols[i]);
        image.DrawMask(mask, static_cast<int>(std::lround(x)) - mask.width / 2,
                       static_cast<int>(std::lround(y)) - mask.height / 2, kLabel);
    }
}

// The legend's rows, measured once so that the picture is made tall enough for them.
struct LegendLayout {
    // Members are initialised in this order, not in the order of the initialiser list: graphic
    // needs the heights before it, and height needs graphic. Keep the declarations in step when
    // adding one.
    int pad, gap, bodyLine, smallLine, barHeight, sampleElement, graphic, height;

    // The sum in height mirrors the vertical steps of DrawLegend, so change both together or the
    // last line is cut off. The sample cell is that of a 7 phoneme ring, a third of the width,
    // times 0.3: 51 pixels at 512.
    LegendLayout(const Fonts& fonts, int size)
        : pad(Scaled(size, 8)), gap(Scaled(size, 4)), bodyLine(fonts.body.Render("A").height),
          smallLine(fonts.small.Render("A").height), barHeight(Scaled(size, 12)),
          sampleElement(
              static_cast<int>(VoicePrintRing::ElementSize(VoicePrintRing::Layout(7), size) * 0.3f)),
          graphic(std::max(barHeight, sampleElement) + gap + smallLine),
          height(pad + bodyLine + gap + graphic + pad + smallLine + pad) {}
};

// Accuracy as a bar from red through the engine's yellow to green, and coverage as three sample dots.
void DrawLegend(PngImage& image, const Fonts& fonts, const LegendLayout& layout, int size, int top) {
    const int margin = Scaled(size, 16);
    const int headers = top + layout.pad;
    Write(image, fonts.body, "Colour: how often the sound passed", margin, headers, Align::Left, kText);
    Write(image, fonts.body, "Size: practice", size - margin, headers, Align::Right, kText);
    const int graphic = headers + layout.bodyLine + layout.gap;
    const int row = std::max(layout.barHeight, layout.sampleElement);
    const int captions = graphic + row + layout.gap;

    const int barLeft = margin;
    // At width 512 this is 257 columns, numbered 0 to 256, and column 128 has accuracy 128 / 256 =
    // 0.5.
    const int barWidth = size / 2 | 1; // odd, so that a column shows exactly 50%
    const int barTop = graphic + (row - layout.barHeight) / 2;
    for (int x = 0; x < barWidth; ++x) {
        const float accuracy = static_cast<float>(x) / static_cast<float>(std::max(1, barWidth - 1));
        // Full coverage keeps the grey of unpractised sounds out of the bar, which shows accuracy
        // alone.
        image.FillRect(barLeft + x, barTop, 1, layout.barHeight, VoicePrintRing::DotColour(accuracy, 1.0f));
    }
    Write(image, fonts.small, "0%", barLeft, captions, Align::Left, kFaintText);
    Write(image, fonts.small, "50%", barLeft + barWidth / 2, captions, Align::Centre, kFaintText);
    Write(image, fonts.small, "100%", barLeft + barWidth, captions, Align::Right, kFaintText);

    // Three dots of one accuracy at rising coverage, right of the bar.
    const std::pair<float, const char*> samples[] = {
        {0.0f, "untried"}, {0.5f, "5 tries"}, {1.0f, "10 or more"}};
    const int samplesLeft = barLeft + barWidth + margin;
    // Divides the space right of the bar into three equal cells and centres a dot in each. At
    // width 512 the cells start at 289 and are 69 wide, so the centres lie at 323.5, 392.5 and
    // 461.5.
    const float step = static_cast<float>(size - margin - samplesLeft) / 3.0f;
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(samplesLeft) + step * (static_cast<float>(i) + 0.5f);
        const auto& [coverage, caption] = samples[i];
        // Uses the same size and colour functions as the ring, so the legend follows any change to
        // them. The captions rest on SetScore's coverage of a tenth per attempt: 0.5 is 5 tries.
        image.FillDisc(
            x, static_cast<float>(graphic) + static_cast<float>(row) / 2.0f,
            static_cast<float>(VoicePrintRing::DotSize(static_cast<float>(layout.sampleElement), coverage)),
            VoicePrintRing::DotColour(0.75f, coverage));
        Write(image, fonts.small, caption, static_cast<int>(x), captions, Align::Centre, kFaintText);
    }
    Write(image, fonts.small, "Grey: not practised yet. Each dot is one sound, shown by its IPA symbol.",
          margin, captions + layout.smallLine + layout.pad, Align::Left, kFaintText);
}

} // namespace

// Symbols and data stay paired because both walk the store in inventory order and keep the covered
// entries only. A different filter in either place would put symbols on the wrong dots.
VoicePrintPicture VoicePrintPicture::Current() {
    VoicePrintPicture picture;
    for (const VoicePrint::Entry& entry : VoicePrint::Entries()) {
        if (entry.covered) picture.symbols.push_back(entry.key);
    }
    picture.data = *VoicePrint::GetVoicePrint();
    picture.overallRating = VoicePrint::GetPronunciationRating();
    return picture;
}

PngImage DrawVoicePrint(const VoicePrintPicture& picture, int size) {
    // At width 512 the band is 61 pixels, so the ring starts at 61 and the legend at 573.
    const int title = static_cast<int>(std::lround(static_cast<float>(size) * kTitleShare));
    const Fonts fonts{TitleFont(picture, size), FontRaster(Scaled(size, 14)), FontRaster(Scaled(size, 12))};
    const LegendLayout legend(fonts, size);
    PngImage image(size, title + size + legend.height, kBackground);
    DrawTitle(image, fonts, picture, size, title);
    DrawRing(image, picture, size, title);
    DrawLegend(image, fonts, legend, size, title + size);
    return image;
}

std::string DrawVoicePrintPng(const VoicePrintPicture& picture, int size) {
    return DrawVoicePrint(picture, size).Encode();
}

} // namespace MERAK::LQ
