#pragma once

#include <optional>

#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

// A flat shape filling its box: a rectangle with optional rounded corners, or a disc (the box's
// smaller side), with an optional vertical gradient, an outline (for opaque fills: the fill is drawn
// inset over the outline colour) and, for discs, a glow. `FillAmount`
// (0..1) shows only the part of the shape at its fill origin (the left by default; the right in a
// right-to-left interface), as progress bars and gauges do.
class Sprite : public Widget {
public:
    enum class Shape { Rectangle, Disc };
    enum class FillOrigin { Left, Right };

    Shape GetShape() const { return shape_; }
    void SetShape(Shape shape) { shape_ = shape; }
    float CornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float radius) { cornerRadius_ = radius; }
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    FillOrigin GetFillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(FillOrigin origin) { fillOrigin_ = origin; }
    // Bottom colour of a vertical gradient from the widget's colour; none: plain.
    void SetGradient(std::optional<Color> bottom) { gradient_ = bottom; }
    const std::optional<Color>& Gradient() const { return gradient_; }
    void SetOutline(float width, const Color& color) {
        outlineWidth_ = width;
        outlineColor_ = color;
    }
    float OutlineWidth() const { return outlineWidth_; }
    const Color& OutlineColor() const { return outlineColor_; }
    // A halo around a disc, `size` times its diameter (0: none).
    void SetGlow(float size, const Color& color) {
        glowSize_ = size;
        glowColor_ = color;
    }
    const Color& GlowColor() const { return glowColor_; }
    float GlowSize() const { return glowSize_; }

    void Draw(UiRenderer& renderer, const Rect& world) override;
    std::string Describe() override;

private:
    Shape shape_ = Shape::Rectangle;
    float cornerRadius_ = 0;
    float fillAmount_ = 1;
    FillOrigin fillOrigin_ = FillOrigin::Left;
    std::optional<Color> gradient_;
    float outlineWidth_ = 0;
    Color outlineColor_;
    float glowSize_ = 0;
    Color glowColor_;
};

} // namespace tavimo::engine::ui
