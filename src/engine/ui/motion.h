#pragma once

#include <optional>

#include "engine/ui/geometry.h"

namespace tavimo::engine::ui {

class Widget;

// What a tween or an animation clip changes on a widget, each from a start to an end value: its
// alpha, its offset and its colour. Unset parts are left alone.
struct Motion {
    std::optional<float> alphaFrom, alphaTo;
    std::optional<Point> offsetFrom, offsetTo;
    std::optional<Color> colorFrom, colorTo;

    // Applies the motion at `t` (0 = start, 1 = end, smoothed in and out when `ease`).
    void Apply(Widget& widget, float t, bool ease) const;
};

} // namespace tavimo::engine::ui
