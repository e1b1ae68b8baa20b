/*
 * Answers questions about where laid-out characters sit, by asking the label for boxes and its
 * processed text. World versions take the local result and convert it last, and LayoutOf wraps the
 * local queries as callbacks, so marker placement can work without knowing the label type.
 */
#include "views/ui_label_x.h"

#include <algorithm>

namespace MERAK::LQ::views {
namespace {

using tavimo::engine::ui::Label;
using tavimo::engine::ui::Rect;

LabelUtils::Box ToBox(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

} // namespace

Rect UILabelX::GetCharacterBoundsAtIndex(Label& label, int index) {
    return label.CharacterBox(index);
}

Rect UILabelX::GetCharacterBoundsBetweenIndices(Label& label, int a, int b) {
    return label.CharacterBox(a).United(label.CharacterBox(b));
}

Rect UILabelX::GetCharacterWorldPositionAtIndex(Label& label, int index) {
    return label.ToWorld(GetCharacterBoundsAtIndex(label, index));
}

Rect UILabelX::GetCharacterWorldBoundsBetweenIndices(Label& label, int a, int b) {
    return label.ToWorld(GetCharacterBoundsBetweenIndices(label, a, b));
}

Rect UILabelX::GetTextBounds(Label& label) {
    return label.TextBounds();
}

bool UILabelX::GetNewLineBetweenIndicies(Label& label, int a, int b) {
    const std::u32string& text = label.Layout().processedText;
    // Both ends are left out and the order of a and b does not matter: 5 and 2 give the range 3 to
    // 5, so positions 3 and 4 are looked at. Clamping keeps indices outside the text from being
    // read.
    const int from = std::max(0, std::min(a, b) + 1);
    const int to = std::min(static_cast<int>(text.size()), std::max(a, b));
    for (int i = from; i < to; ++i) {
        if (text[i] == U'\n') return true;
    }
    return false;
}

LabelUtils::Layout UILabelX::LayoutOf(Label& label) {
    LabelUtils::Layout layout;
    // The callbacks hold the label by reference, so the returned layout must not be used after the
    // label is gone.
    layout.characterBox = [&label](int index) { return ToBox(GetCharacterBoundsAtIndex(label, index)); };
    layout.boxBetween = [&label](int a, int b) {
        return ToBox(GetCharacterBoundsBetweenIndices(label, a, b));
    };
    layout.newLineBetween = [&label](int a, int b) { return GetNewLineBetweenIndicies(label, a, b); };
    return layout;
}

} // namespace MERAK::LQ::views
