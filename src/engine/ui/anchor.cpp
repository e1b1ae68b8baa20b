/*
 * Positions a widget against its parent's box, one axis at a time: Apply reads the local
 * rectangle, Place rewrites each axis, and the result is written back.
 */
#include "engine/ui/anchor.h"

#include "engine/game_object.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {
namespace {

// One axis: the start and length of the widget from the parent's length.
void Place(const std::optional<Anchor::Edge>& start, const std::optional<Anchor::Edge>& end,
           const std::optional<Anchor::Edge>& centre, float parent, float& position, float& length) {
    auto at = [parent](const Anchor::Edge& e) { return e.relative * parent + e.offset; };
    // In a parent of 300, {0, 40} and {1, -40} give position 40 and length 220. Two edges override
    // the centre, and an axis with nothing set stays unchanged.
    if (start && end) {
        position = at(*start);
        length = at(*end) - position;
    } else if (start) {
        position = at(*start);
    } else if (end) {
        position = at(*end) - length;
    } else if (centre) {
        position = at(*centre) - length / 2;
    }
}

} // namespace

void Anchor::Apply() {
    if (Object() == nullptr) return;
    Widget* widget = WidgetOf(*Object());
    if (widget == nullptr) return;
    Widget* parent = widget->ParentWidget();
    if (parent == nullptr) return;
    Rect rect = widget->LocalRect();
    Place(left, right, centerX, parent->Width(), rect.x, rect.width);
    Place(top, bottom, centerY, parent->Height(), rect.y, rect.height);
    widget->SetLocalRect(rect);
}

} // namespace tavimo::engine::ui
