#pragma once

#include <functional>

#include "engine/component.h"

namespace tavimo::engine::ui {

// Places the active child widgets of its object in rows `cellHeight` apart (and `columns` side by
// side, `cellWidth` apart), in child order or by a custom comparison. When the object has a widget
// of its own, its height becomes that of the rows. Repositions when it starts and when asked.
class Grid : public Component {
public:
    using Less = std::function<bool(GameObject& a, GameObject& b)>;

    float CellHeight() const { return cellHeight_; }
    void SetCellHeight(float height) { cellHeight_ = height; }
    void SetCellWidth(float width) { cellWidth_ = width; }
    void SetColumns(int columns) { columns_ = columns < 1 ? 1 : columns; }
    // Orders the rows by `less` from now on; an empty function restores child order.
    void SetCustomSort(Less less) { less_ = std::move(less); }

    void Reposition();

protected:
    void OnStart() override { Reposition(); }

private:
    float cellHeight_ = 100;
    float cellWidth_ = 0;
    int columns_ = 1;
    Less less_;
};

} // namespace tavimo::engine::ui
