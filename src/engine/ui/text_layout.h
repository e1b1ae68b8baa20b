#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/geometry.h"
#include "engine/ui/markup.h"

namespace tavimo::engine::ui {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

// The size of one character in the font that draws it, in layout units.
struct GlyphMetrics {
    float advance = 0; // pen movement
    float ascent = 0;  // of the face, above the baseline
    float descent = 0; // of the face, below the baseline (positive)
};

using MeasureGlyph = std::function<GlyphMetrics(char32_t codepoint)>;
// The advance of characters drawn as one shaped unit, in layout units.
using MeasureRun = std::function<float(std::u32string_view run)>;

struct LayoutSettings {
    float maxWidth = 0;       // 0: no wrapping
    float lineSpacing = 1.0f; // line height as a multiple of the tallest face on the line
    HorizontalAlign align = HorizontalAlign::Left;
};

// One visible character placed on a line, in the coordinates of the text block (top-left 0, 0).
struct PlacedGlyph {
    char32_t codepoint = 0;
    int index = 0; // position in the laid-out text (tags and inserted line feeds counted)
    int line = 0;
    Rect box;           // pen position to pen + advance, line top to line bottom
    float baseline = 0; // y of the line's baseline
    CharStyle style;
    // Characters drawn from this one as one shaped unit (ShapedClusters): 1 alone, the unit's length
    // for its first character, 0 for the others, whose boxes share the unit's advance evenly.
    int cluster = 1;
};

struct TextLine {
    float top = 0;
    float height = 0;
    float baseline = 0;
    float width = 0;
};

// Text laid out line by line in stored order: never reordered, so right-to-left and Devanagari texts
// must arrive already prepared for display. Only the characters of a Devanagari cluster are shaped
// together, in the order they are stored.
struct TextBlock {
    std::u32string processedText; // the marked-up text with the inserted line feeds
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    float width = 0;  // the widest line
    float height = 0; // all lines

    // The glyph at a position of the laid-out text, or null (a tag, a line feed, out of range).
    const PlacedGlyph* GlyphAt(int index) const;
};

// Breaks lines at line feeds, and where a line would pass maxWidth after its last blank (the blank
// stays at the end of the line) or, in a word too long for a line and between CJK characters, before
// the character that does not fit (never inside a shaped unit). Each break inserts one line feed
// into the laid-out text. Without `measureRun` every character stands alone.
TextBlock LayOutText(std::u32string_view markup, const LayoutSettings& settings, const MeasureGlyph& measure,
                     const MeasureRun& measureRun = {});

} // namespace tavimo::engine::ui
