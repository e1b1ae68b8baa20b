/*
 * Computes where a widget lands on screen and how faded it is by climbing to the nearest widgets
 * above it. Nothing is cached, so a change to an ancestor shows in the next call, at the cost of a
 * climb each time.
 */
#include "engine/ui/widget.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/reading_direction.h"

namespace tavimo::engine::ui {

Widget* WidgetOf(const GameObject& object) {
    return object.GetComponent<Widget>().get();
}

void Widget::SetLocalRect(const Rect& rect) {
    bool resized = rect.width != rect_.width || rect.height != rect_.height;
    rect_ = rect;
    if (resized) OnResize();
}

void Widget::SetRotation(float degrees) {
    // The sign is kept: 450 becomes 90 and -450 becomes -90.
    rotation_ = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0;
}

Widget* Widget::ParentWidget() const {
    if (Object() == nullptr) return nullptr;
    for (GameObject* up = Object()->Parent(); up != nullptr; up = up->Parent()) {
        if (Widget* widget = WidgetOf(*up)) return widget;
    }
    return nullptr;
}

float Widget::EffectiveAlpha() const {
    float alpha = alpha_;
    for (Widget* up = ParentWidget(); up != nullptr; up = up->ParentWidget())
        alpha *= up->alpha_;
    return alpha;
}

Rect Widget::WorldRect() const {
    Widget* parent = ParentWidget();
    float x = rect_.x + offset_.x;
    float y = rect_.y + offset_.y;
    if (parent == nullptr) return {x, y, rect_.width, rect_.height};
    Point origin = parent->ChildOrigin();
    x += origin.x;
    y += origin.y;
    // Mirroring happens within the parent's width, after the offsets are added, so a motion's
    // shift is mirrored too. In a parent 400 wide, a box at 10 with width 100 lands at 400 - 10 -
    // 100 = 290.
    if (ReadingDirection::RightToLeft() && !parent->KeepsChildrenUnmirrored())
        x = parent->Width() - x - rect_.width;
    Rect above = parent->WorldRect();
    return {above.x + x, above.y + y, rect_.width, rect_.height};
}

Rect Widget::ToWorld(const Rect& local) const {
    Rect world = WorldRect();
    return local.Moved(world.x, world.y);
}

Point Widget::ToLocal(Point world) const {
    Rect box = WorldRect();
    return {world.x - box.x, world.y - box.y};
}

} // namespace tavimo::engine::ui
