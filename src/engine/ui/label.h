#pragma once

#include <optional>
#include <string>

#include "engine/ui/fonts.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

// Text with inline mark-up (see Markup), laid out glyph by glyph in stored order with the real fonts
// (a Devanagari cluster as one shaped unit, ShapedClusters) and wrapped to the widget's width. Positions are
// code points of the laid-out text (ProcessedText(): the mark-up with a line feed inserted at every wrap),
// tags counted.
//
// Overflow: Clamp keeps the box and draws what lies outside it too; ResizeHeight grows or shrinks the
// box's height to the text; ResizeFreely sizes the box to the text without wrapping; Shrink lowers the
// font size until the text fits the box.
class Label : public Widget {
public:
    enum class Overflow { Clamp, ResizeHeight, ResizeFreely, Shrink };

    const std::string& Text() const { return text_; }
    void SetText(std::string text);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);
    float FontScale() const { return fontScale_; }
    void SetFontScale(float scale);
    FontWeight Weight() const { return weight_; }
    void SetWeight(FontWeight weight);
    HorizontalAlign Align() const { return align_; }
    void SetAlign(HorizontalAlign align);
    VerticalAlign VAlign() const { return valign_; }
    void SetVAlign(VerticalAlign align) { valign_ = align; }
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);
    Overflow GetOverflow() const { return overflow_; }
    void SetOverflow(Overflow overflow);

    // The size the text is drawn at: the font size times the font scale, lowered by Shrink.
    int FinalFontSize();
    // The mark-up with the inserted line feeds, as UTF-8.
    std::string ProcessedText();
    const TextBlock& Layout();
    // The box of the character at a position of the laid-out text, in the widget's coordinates;
    // empty (zero size) when that position holds no glyph.
    Rect CharacterBox(int index);
    // The box around every glyph, in the widget's coordinates.
    Rect TextBounds();
    // The value of the link under a point in root layout units, if any.
    std::optional<std::string> LinkAt(Point world);

    // Fired when a tap lands on a link of this label, with the link's value.
    UiEvent<const std::string&>& OnLinkTapped() { return linkTapped_; }

    void Draw(UiRenderer& renderer, const Rect& world) override;
    std::string Describe() override;
    // Word boxes and markers are placed in the text's coordinates.
    bool KeepsChildrenUnmirrored() const override { return true; }

protected:
    void OnResize() override;

private:
    void Invalidate() { dirty_ = true; }
    HorizontalAlign ShownAlign() const;
    // Top-left of the text block in the widget's coordinates.
    Point BlockOrigin();

    std::string text_;
    int fontSize_ = 40;
    float fontScale_ = 1;
    FontWeight weight_ = FontWeight::Regular;
    HorizontalAlign align_ = HorizontalAlign::Left;
    VerticalAlign valign_ = VerticalAlign::Top;
    float lineSpacing_ = 1.15f;
    Overflow overflow_ = Overflow::Clamp;

    bool dirty_ = true;
    bool laidOutRightToLeft_ = false;
    bool resizing_ = false;
    int finalSize_ = 0;
    TextBlock block_;
    UiEvent<const std::string&> linkTapped_;
};

} // namespace tavimo::engine::ui
