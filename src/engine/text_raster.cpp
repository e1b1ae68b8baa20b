/*
 * Draws a line of UTF-8 text into a coverage mask without needing a window. Render lays the text
 * out, has each visible glyph drawn by SDL_ttf into a small mask with its own position, and merges
 * these into one. The layout fixes the height, while the width grows where glyphs reach past the
 * laid-out line, so they are cut at the top and bottom but not at the sides.
 */
#include "engine/text_raster.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/ui/text_layout.h"
#include "engine/utf8.h"

namespace tavimo::engine {
namespace {

// One glyph's coverage, placed in the line's pixels.
struct GlyphMask {
    int left = 0;
    int top = 0;
    TextMask mask;
};

GlyphMask RenderGlyph(const ui::PlacedGlyph& glyph, int pixelSize, ui::FontWeight weight) {
    GlyphMask drawn;
    TTF_Font* font = ui::FontLibrary::Instance().FontFor(glyph.codepoint, pixelSize, weight);
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, glyph.codepoint, SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return drawn; // a glyph the face cannot draw shows as nothing, as in the window
    // RGBA32 keeps the bytes in the order R, G, B, A on any machine, so alpha, the glyph's
    // coverage, is the fourth byte of a pixel: for x = 2 that is byte 11 of the row.
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the result is checked, so the throw below does not leak it.
    SDL_FreeSurface(surface);
    if (pixels == nullptr) throw std::runtime_error(std::string("cannot draw a text: ") + SDL_GetError());
    // A glyph that reaches left of its pen position (a combining mark) comes with its bitmap starting
    // at its left edge: move it back there, as the window does.
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    TTF_GlyphMetrics32(font, glyph.codepoint, &minX, &maxX, &minY, &maxY, &advance);
    // A pen at 10.4 with minX -3 gives 7; a positive minX leaves it at 10.
    drawn.left = static_cast<int>(std::lround(glyph.box.x)) + std::min(0, minX);
    // The bitmap's top row lies one ascent above the baseline: baseline 20 and ascent 15 give 5.
    drawn.top = static_cast<int>(std::lround(glyph.baseline)) - TTF_FontAscent(font);
    drawn.mask.width = pixels->w;
    drawn.mask.height = pixels->h;
    drawn.mask.coverage.resize(static_cast<std::size_t>(pixels->w) * static_cast<std::size_t>(pixels->h));
    SDL_LockSurface(pixels);
    for (int y = 0; y < pixels->h; ++y) {
        // Rows are pitch bytes apart, which can be more than four times the width.
        const auto* row =
            static_cast<const std::uint8_t*>(pixels->pixels) + static_cast<std::ptrdiff_t>(y) * pixels->pitch;
        for (int x = 0; x < pixels->w; ++x)
            drawn.mask.coverage[static_cast<std::size_t>(y) * pixels->w + x] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(pixels);
    SDL_FreeSurface(pixels);
    return drawn;
}

} // namespace

FontRaster::FontRaster(int pixel_size, ui::FontWeight weight)
    : pixel_size_(std::max(1, pixel_size)), weight_(weight) {}

TextMask FontRaster::Render(std::string_view utf8) const {
    if (!IsValidUtf8(utf8)) throw std::runtime_error("cannot draw a text that is not UTF-8");
    const ui::TextBlock block = ui::LayOutText(DecodeUtf8(utf8), ui::LayoutSettings{},
                                               ui::FontLibrary::Instance().Measurer(pixel_size_, weight_));
    std::vector<GlyphMask> glyphs;
    // The bounds start as the laid-out line and only widen, so the mask is never narrower than the
    // layout's width.
    int left = 0;
    int right = static_cast<int>(std::ceil(block.width));
    for (const ui::PlacedGlyph& glyph : block.glyphs) {
        // Nothing to draw here; a text of spaces alone therefore ends with width 0, like an empty
        // one.
        if (glyph.codepoint == U' ' || glyph.codepoint < 0x20) continue;
        glyphs.push_back(RenderGlyph(glyph, pixel_size_, weight_));
        left = std::min(left, glyphs.back().left);
        right = std::max(right, glyphs.back().left + glyphs.back().mask.width);
    }
    TextMask mask;
    mask.height = static_cast<int>(std::ceil(block.height));
    if (glyphs.empty()) return mask;
    // With left -2 and right 30 the mask is 32 wide, and subtracting left below puts the glyph at
    // -2 into column 0.
    mask.width = right - left;
    mask.coverage.assign(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height), 0);
    // Neighbouring glyphs' anti-aliased edges overlap: a pixel is as covered as its most covering glyph.
    for (const GlyphMask& glyph : glyphs) {
        for (int y = 0; y < glyph.mask.height; ++y) {
            const int row = glyph.top + y;
            // Only rows need this check, as left and right already enclose every glyph's columns.
            if (row < 0 || row >= mask.height) continue;
            for (int x = 0; x < glyph.mask.width; ++x) {
                std::uint8_t& pixel =
                    mask.coverage[static_cast<std::size_t>(row) * mask.width + (glyph.left - left + x)];
                pixel =
                    std::max(pixel, glyph.mask.coverage[static_cast<std::size_t>(y) * glyph.mask.width + x]);
            }
        }
    }
    return mask;
}

} // namespace tavimo::engine
