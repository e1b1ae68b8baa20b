/*
 * Turns marked-up text into placed glyphs, then draws, measures and finds links from that one
 * result. Setters that affect the layout only mark it stale; the next call that needs it goes
 * through Layout, which rebuilds the block and may resize the box to match. BlockOrigin places the
 * block in the box by alignment, and the methods that work in widget coordinates add or subtract
 * that offset. A change of reading direction also causes a new layout, though no setter is called.
 */
#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/reading_direction.h"
#include "engine/ui/ui_renderer.h"
#include "engine/utf8.h"

namespace tavimo::engine::ui {

HorizontalAlign Label::ShownAlign() const {
    // Left and right swap when reading right to left; centred text has no side to swap.
    if (!ReadingDirection::RightToLeft() || align_ == HorizontalAlign::Center) return align_;
    return align_ == HorizontalAlign::Left ? HorizontalAlign::Right : HorizontalAlign::Left;
}

void Label::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Invalidate();
}

void Label::SetFontSize(int size) {
    fontSize_ = std::max(1, size);
    Invalidate();
}

void Label::SetFontScale(float scale) {
    fontScale_ = std::max(0.01f, scale);
    Invalidate();
}

void Label::SetWeight(FontWeight weight) {
    weight_ = weight;
    Invalidate();
}

void Label::SetAlign(HorizontalAlign align) {
    align_ = align;
    Invalidate();
}

void Label::SetLineSpacing(float spacing) {
    lineSpacing_ = std::max(0.5f, spacing);
    Invalidate();
}

void Label::SetOverflow(Overflow overflow) {
    overflow_ = overflow;
    Invalidate();
}

void Label::OnResize() {
    // A resize made by Layout itself must not mark the block it has just built as stale.
    if (!resizing_) Invalidate();
}

const TextBlock& Label::Layout() {
    if (!dirty_ && laidOutRightToLeft_ == ReadingDirection::RightToLeft()) return block_;
    dirty_ = false;
    laidOutRightToLeft_ = ReadingDirection::RightToLeft();
    std::u32string markup = DecodeUtf8(text_);
    LayoutSettings settings;
    settings.maxWidth = overflow_ == Overflow::ResizeFreely ? 0 : Width();
    settings.lineSpacing = lineSpacing_;
    settings.align = ShownAlign();
    // Rounded to whole pixels and at least 1: size 30 at scale 0.75 is 22.5, so 23.
    int size = std::max(1, static_cast<int>(std::lround(fontSize_ * fontScale_)));
    block_ = LayOutText(markup, settings, FontLibrary::Instance().Measurer(size, weight_),
                        FontLibrary::Instance().RunMeasurer(size, weight_));
    if (overflow_ == Overflow::Shrink) {
        // Lower the size in small steps until the text fits both ways.
        while (size > 8 && (block_.height > Height() + 0.5f || block_.width > Width() + 0.5f)) {
            // Truncation makes each step at least 1 smaller, so the loop ends: 40 goes to 37, 34,
            // 31 and so on. It stops at 8 even if the text still does not fit, and a size that
            // starts at 8 or below is left alone.
            size = std::max(8, static_cast<int>(size * 0.94f));
            block_ = LayOutText(markup, settings, FontLibrary::Instance().Measurer(size, weight_),
                                FontLibrary::Instance().RunMeasurer(size, weight_));
        }
    }
    finalSize_ = size;
    resizing_ = true;
    if (overflow_ == Overflow::ResizeHeight) SetSize(Width(), std::ceil(block_.height));
    if (overflow_ == Overflow::ResizeFreely) SetSize(std::ceil(block_.width), std::ceil(block_.height));
    resizing_ = false;
    return block_;
}

int Label::FinalFontSize() {
    Layout();
    return finalSize_;
}

std::string Label::ProcessedText() {
    return EncodeUtf8(Layout().processedText);
}

Point Label::BlockOrigin() {
    // Layout comes first because it may change the width and height used below. An offset turns
    // negative when the block is larger than the box.
    const TextBlock& block = Layout();
    Point origin;
    if (ShownAlign() == HorizontalAlign::Center) origin.x = (Width() - block.width) / 2;
    if (ShownAlign() == HorizontalAlign::Right) origin.x = Width() - block.width;
    if (valign_ == VerticalAlign::Middle) origin.y = (Height() - block.height) / 2;
    if (valign_ == VerticalAlign::Bottom) origin.y = Height() - block.height;
    return origin;
}

Rect Label::CharacterBox(int index) {
    const PlacedGlyph* glyph = Layout().GlyphAt(index);
    if (glyph == nullptr) return {};
    Point origin = BlockOrigin();
    return glyph->box.Moved(origin.x, origin.y);
}

Rect Label::TextBounds() {
    Point origin = BlockOrigin();
    Rect bounds;
    for (const PlacedGlyph& glyph : Layout().glyphs)
        bounds = bounds.United(glyph.box);
    return bounds.Moved(origin.x, origin.y);
}

std::optional<std::string> Label::LinkAt(Point world) {
    Point local = ToLocal(world);
    Point origin = BlockOrigin();
    // Glyph boxes are relative to the block, so the alignment offset is taken off before the test.
    Point inBlock{local.x - origin.x, local.y - origin.y};
    for (const PlacedGlyph& glyph : Layout().glyphs) {
        // The first glyph box under the point ends the search.
        if (glyph.box.Contains(inBlock)) return glyph.style.link;
    }
    return std::nullopt;
}

std::string Label::Describe() {
    std::string shown;
    for (char c : text_) {
        // Line feeds and quotes are escaped so the description stays on one line and its closing
        // quote is clear.
        if (c == '\n')
            shown += "\\n";
        else if (c == '"')
            shown += "\\\"";
        else
            shown.push_back(c);
    }
    return "label \"" + shown + "\" " + GetColor().Hex();
}

void Label::Draw(UiRenderer& renderer, const Rect& world) {
    const TextBlock& block = Layout();
    Point origin = BlockOrigin();
    int size = finalSize_;
    for (std::size_t i = 0; i < block.glyphs.size(); ++i) {
        const PlacedGlyph& glyph = block.glyphs[i];
        // A colour from the mark-up replaces the label's, but their alphas multiply, so 0.5 in a
        // label at 0.5 gives 0.25 before Faded.
        Color color =
            Faded(glyph.style.color ? glyph.style.color->WithAlpha(glyph.style.color->a * GetColor().a)
                                    : GetColor());
        float x = world.x + origin.x + glyph.box.x;
        float baseline = world.y + origin.y + glyph.baseline;
        if (glyph.cluster == 1) {
            renderer.DrawGlyph(glyph.codepoint, size, weight_, x, baseline, color);
        } else if (glyph.cluster > 1) {
            // The first glyph of a cluster draws the whole unit, gathered from the glyphs that
            // follow it. A glyph with a cluster of 0 draws no character of its own, though it can
            // still be underlined.
            std::u32string run;
            for (std::size_t k = i; k < i + glyph.cluster && k < block.glyphs.size(); ++k)
                run.push_back(block.glyphs[k].codepoint);
            renderer.DrawRun(run, size, weight_, x, baseline, color);
        }
        if (glyph.style.underline) {
            // The line scales with the text but never gets thinner than 1.5: size 40 gives about
            // 2.9, and sizes up to 21 give 1.5.
            float thickness = std::max(1.5f, size / 14.0f);
            renderer.FillRect({x, baseline + size * 0.12f, glyph.box.width, thickness}, color);
        }
    }
}

} // namespace tavimo::engine::ui
