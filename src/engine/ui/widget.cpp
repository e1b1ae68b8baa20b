#include "engine/ui/widget.h"

#include "engine/game_object.h"

namespace tavimo::engine::ui {

Widget* WidgetOf(const GameObject& object) {
    return object.GetComponent<Widget>().get();
}

void Widget::SetLocalRect(const Rect& rect) {
    bool resized = rect.width != rect_.width || rect.height != rect_.height;
    rect_ = rect;
    if (resized) OnResize();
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

Rect Widget::ToWorld(const Rect& local) const {
    Rect world = local.Moved(rect_.x + offset_.x, rect_.y + offset_.y);
    for (Widget* up = ParentWidget(); up != nullptr; up = up->ParentWidget()) {
        Point origin = up->ChildOrigin();
        world = world.Moved(up->rect_.x + up->offset_.x + origin.x, up->rect_.y + up->offset_.y + origin.y);
    }
    return world;
}

Rect Widget::WorldRect() const {
    return ToWorld({0, 0, rect_.width, rect_.height});
}

Point Widget::ToLocal(Point world) const {
    Rect origin = ToWorld({0, 0, 0, 0});
    return {world.x - origin.x, world.y - origin.y};
}

} // namespace tavimo::engine::ui
