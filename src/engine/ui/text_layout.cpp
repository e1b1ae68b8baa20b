/*
 * Turns marked-up text into glyph boxes grouped in lines. LayOutText parses and measures the
 * characters, JoinClusters evens out the advances of shaped units, and BreakLines marks where
 * lines start; later passes place glyphs with a pen, stack the lines and align them. The order
 * matters: breaking adds up advances that joining may change, and alignment needs the block width,
 * known only after every line is measured.
 */
#include "engine/ui/text_layout.h"

#include <algorithm>

#include "engine/ui/shaped_clusters.h"

namespace tavimo::engine::ui {
namespace {

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Ideographic scripts break between any two characters.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFFEF);
}

struct Measured {
    StyledChar source;
    GlyphMetrics metrics;
    bool startsLine = false; // a line feed was inserted before it
    bool hardBreak = false;  // a line feed of the text itself
    int cluster = 1;         // as PlacedGlyph::cluster
};

bool SameStyle(const CharStyle& a, const CharStyle& b) {
    return a.color == b.color && a.underline == b.underline && a.link == b.link;
}

// Gives the characters of each shaped unit the unit's advance, shared evenly.
void JoinClusters(std::vector<Measured>& chars, const MeasureRun& measureRun) {
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t end = i + 1;
        if (ShapedClusters::Starts(chars[i].source.codepoint)) {
            // A line feed or a change of style ends the unit, so differently styled parts are
            // measured separately.
            while (end < chars.size() && !chars[end].hardBreak &&
                   ShapedClusters::Continues(chars[end - 1].source.codepoint, chars[end].source.codepoint) &&
                   SameStyle(chars[end].source.style, chars[i].source.style))
                ++end;
        }
        if (end - i > 1) {
            std::u32string run;
            for (std::size_t k = i; k < end; ++k)
                run.push_back(chars[k].source.codepoint);
            // Three characters measured together as 30 get 10 each, so pen sums over the unit
            // still give its measured advance.
            float share = measureRun(run) / static_cast<float>(end - i);
            for (std::size_t k = i; k < end; ++k) {
                chars[k].metrics.advance = share;
                // The zeros mark followers, which is how BreakLines knows not to start a line at
                // them.
                chars[k].cluster = k == i ? static_cast<int>(end - i) : 0;
            }
        }
        i = end;
    }
}

// Greedy line filling: marks the characters that start a new line.
void BreakLines(std::vector<Measured>& chars, float maxWidth) {
    float pen = 0;
    std::size_t lineStart = 0;
    std::size_t breakAt = 0; // first character after the latest break opportunity, 0 = none
    for (std::size_t i = 0; i < chars.size(); ++i) {
        Measured& c = chars[i];
        if (c.hardBreak) {
            pen = 0;
            lineStart = i + 1;
            breakAt = 0;
            continue;
        }
        // Blanks may run past the edge, and the first character of a line is accepted however wide
        // it is, so no line is left empty by wrapping. A maxWidth of 0 or less turns wrapping off.
        bool fits = maxWidth <= 0 || pen + c.metrics.advance <= maxWidth || IsBlank(c.source.codepoint) ||
                    i == lineStart;
        if (!fits) {
            // Without a break opportunity on this line the word itself is cut before character i.
            std::size_t next = breakAt > lineStart ? breakAt : i;
            // A shaped unit moves to the next line whole.
            while (next > lineStart + 1 && chars[next].cluster == 0)
                --next;
            chars[next].startsLine = true;
            pen = 0;
            // Characters between the break and i are already on the new line, so the pen restarts
            // with their advances. With advances of 10 and maxWidth 50, "abc def" overflows at e;
            // the break goes before d, and the pen restarts at 10.
            for (std::size_t k = next; k < i; ++k)
                pen += chars[k].metrics.advance;
            lineStart = next;
            breakAt = 0;
        }
        pen += c.metrics.advance;
        if (IsBlank(c.source.codepoint) || BreaksAnywhere(c.source.codepoint)) breakAt = i + 1;
        // Looking ahead allows a break before an ideographic character even when a Latin letter
        // precedes it.
        if (i + 1 < chars.size() && BreaksAnywhere(chars[i + 1].source.codepoint)) breakAt = i + 1;
    }
}

} // namespace

const PlacedGlyph* TextBlock::GlyphAt(int index) const {
    // Binary search works because glyph indices ascend in stored order. Tags and line feeds leave
    // gaps, so the position found must still be compared with the one asked for.
    auto found = std::lower_bound(glyphs.begin(), glyphs.end(), index,
                                  [](const PlacedGlyph& g, int i) { return g.index < i; });
    return found != glyphs.end() && found->index == index ? &*found : nullptr;
}

TextBlock LayOutText(std::u32string_view markup, const LayoutSettings& settings, const MeasureGlyph& measure,
                     const MeasureRun& measureRun) {
    std::vector<Measured> chars;
    for (const StyledChar& c : Markup::Parse(markup)) {
        Measured m{c, {}, false, c.codepoint == U'\n'};
        // A line feed is measured as a blank to give its line a height, then loses its advance so
        // it takes no width.
        m.metrics = measure(m.hardBreak ? U' ' : c.codepoint);
        if (m.hardBreak) m.metrics.advance = 0;
        chars.push_back(std::move(m));
    }
    if (measureRun) JoinClusters(chars, measureRun);
    BreakLines(chars, settings.maxWidth);

    TextBlock block;
    block.processedText.reserve(markup.size() + 8);
    std::size_t consumed = 0;
    int inserted = 0;
    int line = 0;
    float pen = 0;
    for (const Measured& c : chars) {
        if (c.startsLine) {
            // Source indices count tags, so this copies the tags along with the text; the line
            // feed lands directly before the character that starts the line.
            block.processedText.append(markup.substr(consumed, c.source.index - consumed));
            consumed = c.source.index;
            block.processedText.push_back(U'\n');
            ++inserted;
        }
        if (c.startsLine) {
            ++line;
            pen = 0;
        }
        if (c.hardBreak) {
            // A line ended by a line feed, even an empty one, takes at least the height of a blank.
            block.lines.resize(std::max<std::size_t>(block.lines.size(), line + 1));
            TextLine& ended = block.lines[line];
            ended.baseline = std::max(ended.baseline, c.metrics.ascent);
            ended.height = std::max(ended.height, c.metrics.ascent + c.metrics.descent);
            ++line;
            pen = 0;
            continue;
        }
        block.lines.resize(std::max<std::size_t>(block.lines.size(), line + 1));
        TextLine& current = block.lines[line];
        current.baseline = std::max(current.baseline, c.metrics.ascent);
        current.height = std::max(current.height, c.metrics.ascent + c.metrics.descent);
        // Adding the inserted feeds turns a markup position into one in processedText. When "ab
        // cd" breaks before c, its index goes from 3 to 4, its place in "ab \ncd".
        PlacedGlyph glyph{c.source.codepoint,
                          c.source.index + inserted,
                          line,
                          {pen, 0, c.metrics.advance, 0},
                          0,
                          c.source.style,
                          c.cluster};
        block.glyphs.push_back(std::move(glyph));
        pen += c.metrics.advance;
        // Blanks at the end of a line move the pen but not the width, so centring and right
        // alignment ignore them.
        if (!IsBlank(c.source.codepoint)) current.width = pen;
    }
    block.processedText.append(markup.substr(consumed));
    // Empty text still yields one line, which gets a blank's height below.
    if (block.lines.empty()) block.lines.resize(1);

    // Stack the lines and centre each glyph box on its line.
    float top = 0;
    for (TextLine& l : block.lines) {
        if (l.height <= 0) {
            GlyphMetrics blank = measure(U' ');
            l.baseline = blank.ascent;
            l.height = blank.ascent + blank.descent;
        }
        float spaced = l.height * settings.lineSpacing;
        // Extra spacing is split above and below: a height of 20 at 1.5 becomes 30, and the
        // baseline moves down by 5.
        l.baseline += top + (spaced - l.height) / 2;
        l.top = top;
        l.height = spaced;
        top += spaced;
        block.width = std::max(block.width, l.width);
    }
    block.height = top;
    for (PlacedGlyph& g : block.glyphs) {
        const TextLine& l = block.lines[g.line];
        float shift = 0;
        // Lines are aligned within the widest line, not within maxWidth.
        if (settings.align == HorizontalAlign::Center) shift = (block.width - l.width) / 2;
        if (settings.align == HorizontalAlign::Right) shift = block.width - l.width;
        g.box.x += shift;
        g.box.y = l.top;
        g.box.height = l.height;
        g.baseline = l.baseline;
    }
    return block;
}

} // namespace tavimo::engine::ui
