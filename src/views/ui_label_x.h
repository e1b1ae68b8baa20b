#pragma once

#include "engine/ui/geometry.h"
#include "engine/ui/label.h"
#include "views/label_utils.h"

namespace MERAK::LQ::views {

// Queries on a laid-out text label, by positions of its laid-out text (tags and inserted line feeds
// counted). Boxes are in the label's own coordinates unless named world. Main thread only.
struct UILabelX {
    // The box of one character; an empty box when that position holds no glyph.
    static tavimo::engine::ui::Rect GetCharacterBoundsAtIndex(tavimo::engine::ui::Label& label, int index);
    // The box spanning the characters at a and b (in either order); empty boxes do not count.
    static tavimo::engine::ui::Rect GetCharacterBoundsBetweenIndices(tavimo::engine::ui::Label& label, int a,
                                                                     int b);
    static tavimo::engine::ui::Rect GetCharacterWorldPositionAtIndex(tavimo::engine::ui::Label& label,
                                                                     int index);
    static tavimo::engine::ui::Rect GetCharacterWorldBoundsBetweenIndices(tavimo::engine::ui::Label& label,
                                                                          int a, int b);
    // The box around all glyphs.
    static tavimo::engine::ui::Rect GetTextBounds(tavimo::engine::ui::Label& label);
    // Whether a line feed lies strictly between positions a and b of the laid-out text.
    static bool GetNewLineBetweenIndicies(tavimo::engine::ui::Label& label, int a, int b);

    // The label as the marker placement of LabelUtils reads it.
    static LabelUtils::Layout LayoutOf(tavimo::engine::ui::Label& label);
};

} // namespace MERAK::LQ::views
