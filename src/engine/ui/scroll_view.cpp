/*
 * Scrolls by moving the clip offset of the Panel on the same object; no scroll state is kept here.
 * Without a panel the getters return 0 and the setters do nothing. The content height is measured
 * from the object tree on each call, so it follows children that change.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/panel.h"

namespace tavimo::engine::ui {
namespace {

// The bottom of every active widget below `object`, in its coordinates.
float Bottom(const GameObject& object, float top) {
    float bottom = top;
    for (GameObject* child : object.Children()) {
        // An inactive child is skipped with its whole subtree.
        if (!child->ActiveSelf()) continue;
        // A child without a widget passes its parent's top down, so widgets beneath it still
        // count.
        float childTop = top;
        if (Widget* widget = WidgetOf(*child)) {
            childTop = top + widget->LocalRect().y;
            bottom = std::max(bottom, childTop + widget->Height());
        }
        bottom = std::max(bottom, Bottom(*child, childTop));
    }
    return bottom;
}

} // namespace

Panel* ScrollView::GetPanel() const {
    return Object() == nullptr ? nullptr : Object()->GetComponent<Panel>().get();
}

float ScrollView::ContentHeight() const {
    Panel* panel = GetPanel();
    return panel == nullptr ? 0 : Bottom(*Object(), 0);
}

void ScrollView::Scroll(float dy) {
    ScrollTo(Offset() + dy);
}

float ScrollView::Offset() const {
    Panel* panel = GetPanel();
    return panel == nullptr ? 0 : panel->ClipOffset().y;
}

void ScrollView::ScrollTo(float y) {
    Panel* panel = GetPanel();
    // NaN would pass through the clamp, since its comparisons are false.
    if (panel == nullptr || std::isnan(y)) return;
    // Content of 500 in a panel of 200 gives a limit of 300; shorter content gives 0, keeping the
    // clamp's bounds in order.
    float limit = std::max(0.0f, ContentHeight() - panel->Height());
    Point offset = panel->ClipOffset();
    offset.y = std::clamp(y, 0.0f, limit);
    panel->SetClipOffset(offset);
}

void ScrollView::ResetPosition() {
    if (Panel* panel = GetPanel()) panel->SetClipOffset({0, 0});
}

float ScrollView::Position() const {
    Panel* panel = GetPanel();
    if (panel == nullptr) return 0;
    float limit = ContentHeight() - panel->Height();
    return limit <= 0 ? 0 : panel->ClipOffset().y / limit;
}

} // namespace tavimo::engine::ui
