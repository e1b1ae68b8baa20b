#pragma once

#include "engine/component.h"
#include "engine/ui/geometry.h"

namespace tavimo::engine::ui {

class Panel;

// Scrolls the content of the panel on its object vertically: the panel's clip offset moves between
// the top of the content and its bottom, never past either.
class ScrollView : public Component {
public:
    // Moves the content by `dy` layout units (positive: towards the end).
    void Scroll(float dy);
    // How far the content is moved, in layout units from its top.
    float Offset() const;
    // Moves the content to `y` layout units from its top, kept within the content (not a number: stays).
    void ScrollTo(float y);
    // Back to the top.
    void ResetPosition();
    // 0 at the top, 1 at the bottom.
    float Position() const;
    // The height of the content below the panel (its children's boxes).
    float ContentHeight() const;

private:
    Panel* GetPanel() const;
};

} // namespace tavimo::engine::ui
