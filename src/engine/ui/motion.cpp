/*
 * Blends a widget's alpha, offset and colour between two ends, each part on its own.
 */
#include "engine/ui/motion.h"

#include <algorithm>

#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

void Motion::Apply(Widget& widget, float t, bool ease) const {
    t = std::clamp(t, 0.0f, 1.0f);
    // Smoothstep keeps 0, 0.5 and 1 in place and flattens both ends: 0.25 becomes 0.0625 * 2.5 =
    // 0.15625.
    if (ease) t = t * t * (3 - 2 * t);
    if (alphaFrom || alphaTo) {
        // A missing end equals the start, so alphaFrom alone holds that alpha.
        float from = alphaFrom.value_or(widget.Alpha());
        float to = alphaTo.value_or(from);
        widget.SetAlpha(from + (to - from) * t);
    }
    if (offsetFrom || offsetTo) {
        Point from = offsetFrom.value_or(widget.Offset());
        Point to = offsetTo.value_or(from);
        widget.SetOffset({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    if (colorFrom || colorTo) {
        Color from = colorFrom.value_or(widget.GetColor());
        widget.SetColor(from.Lerp(colorTo.value_or(from), t));
    }
}

} // namespace tavimo::engine::ui
