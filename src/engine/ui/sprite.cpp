/*
 * Draws a disc or a rectangle in layers, back to front. A disc is its glow and then its body, and
 * takes no part in fill amount, outline or gradient. A rectangle is clipped to its filled part
 * first, then gets its outline colour and its fill.
 */
#include "engine/ui/sprite.h"

#include <algorithm>

#include "engine/ui/reading_direction.h"
#include "engine/ui/ui_renderer.h"

namespace tavimo::engine::ui {

void Sprite::SetFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

std::string Sprite::Describe() {
    std::string text = (shape_ == Shape::Disc ? "disc " : "sprite ") + GetColor().Hex();
    // std::to_string writes six decimals, so the text is cut, not rounded: 0.756 shows as "0.75".
    if (fillAmount_ < 1) text += " fill " + std::to_string(fillAmount_).substr(0, 4);
    return text;
}

void Sprite::Draw(UiRenderer& renderer, const Rect& world) {
    Color color = Faded(GetColor());
    if (shape_ == Shape::Disc) {
        float diameter = std::min(world.width, world.height);
        if (glowSize_ > 0) renderer.FillGlow(world.Centre(), diameter * glowSize_, Faded(glowColor_));
        renderer.FillDisc(world.Centre(), diameter, color);
        return;
    }
    if (fillAmount_ <= 0) return;
    bool partial = fillAmount_ < 1;
    if (partial) {
        float shown = world.width * fillAmount_;
        // A right-to-left interface fills from the other side, as it aligns its labels.
        bool fromLeft = (fillOrigin_ == FillOrigin::Left) != ReadingDirection::RightToLeft();
        // A width of 200 filled to 0.25 shows 50, starting at world.x from the left or at world.x
        // + 150 from the right.
        float left = fromLeft ? world.x : world.x + world.width - shown;
        // Clipping instead of narrowing the box keeps corners and gradient those of the full
        // shape. The clip must be popped at the end.
        renderer.PushClip({left, world.y, shown, world.height});
    }
    Rect inner = world;
    float radius = cornerRadius_;
    if (outlineWidth_ > 0) {
        // The outline is the shape in the outline colour with the fill drawn over it, inset.
        renderer.FillRoundedRect(world, cornerRadius_, Faded(outlineColor_));
        inner = {world.x + outlineWidth_, world.y + outlineWidth_, world.width - 2 * outlineWidth_,
                 world.height - 2 * outlineWidth_};
        radius = std::max(0.0f, cornerRadius_ - outlineWidth_);
    }
    // The gradient is used only with square inner corners; a rounded fill stays plain.
    if (gradient_ && radius <= 0) {
        renderer.FillGradient(inner, color, Faded(*gradient_));
    } else {
        renderer.FillRoundedRect(inner, radius, color);
    }
    if (partial) renderer.PopClip();
}

} // namespace tavimo::engine::ui
