#include "engine/ui/sprite.h"

#include <algorithm>

#include "engine/ui/ui_renderer.h"

namespace tavimo::engine::ui {

void Sprite::SetFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

std::string Sprite::Describe() {
    std::string text = (shape_ == Shape::Disc ? "disc " : "sprite ") + GetColor().Hex();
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
    if (partial) renderer.PushClip({world.x, world.y, world.width * fillAmount_, world.height});
    if (gradient_ && cornerRadius_ <= 0) {
        renderer.FillGradient(world, color, Faded(*gradient_));
    } else {
        renderer.FillRoundedRect(world, cornerRadius_, color);
    }
    if (outlineWidth_ > 0)
        renderer.StrokeRoundedRect(world, cornerRadius_, outlineWidth_, Faded(outlineColor_));
    if (partial) renderer.PopClip();
}

} // namespace tavimo::engine::ui
