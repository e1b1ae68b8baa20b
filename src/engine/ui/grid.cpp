/*
 * Collects the active child widgets, sorts them if asked, and derives each cell from its index,
 * filling a line before starting the next.
 */
#include "engine/ui/grid.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

void Grid::Reposition() {
    if (Object() == nullptr) return;
    std::vector<GameObject*> rows;
    for (GameObject* child : Object()->Children()) {
        if (child->ActiveSelf() && WidgetOf(*child) != nullptr) rows.push_back(child);
    }
    if (less_)
        std::stable_sort(rows.begin(), rows.end(),
                         [this](GameObject* a, GameObject* b) { return less_(*a, *b); });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Widget* widget = WidgetOf(*rows[i]);
        float x = static_cast<float>(i % columns_) * cellWidth_;
        float y = static_cast<float>(i / columns_) * cellHeight_;
        widget->SetPosition(x, y);
    }
    if (Widget* own = WidgetOf(*Object())) {
        // Rounds up so a part-filled line counts: 5 widgets in 2 columns take 3 lines.
        std::size_t lines = (rows.size() + columns_ - 1) / columns_;
        own->SetSize(own->Width(), static_cast<float>(lines) * cellHeight_);
    }
}

} // namespace tavimo::engine::ui
