#pragma once

#include <optional>

#include "engine/component.h"

namespace tavimo::engine::ui {

// Ties the edges of the widget on its object to its parent widget's box. Each edge is a fraction of
// the parent's size plus an offset in layout units: left = {0, 40} sits 40 units right of the
// parent's left edge, right = {1, -40} 40 units inside its right edge. With both edges of an axis
// set the widget stretches; with one, or the centre, it keeps its size and moves. The root applies
// every anchor top-down before it lays out, draws or hit-tests.
class Anchor : public Component {
public:
    struct Edge {
        float relative = 0;
        float offset = 0;
    };

    std::optional<Edge> left, right, top, bottom, centerX, centerY;

    // Places the widget; nothing without a widget on this object and one above it.
    void Apply();
};

} // namespace tavimo::engine::ui
