/*
 * Press saves the widget's colour before tinting it and Release puts it back, with pressed_ making
 * a repeated call of either do nothing.
 */
#include "engine/ui/button.h"

#include "engine/game_object.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

Widget* Button::Target() const {
    return Object() == nullptr ? nullptr : WidgetOf(*Object());
}

void Button::Press() {
    if (pressed_) return;
    // Set before the handlers run, so one that calls Press again returns at once.
    pressed_ = true;
    if (Widget* widget = Target(); widget != nullptr && pressedColor_) {
        normalColor_ = widget->GetColor();
        widget->SetColor(*pressedColor_);
    }
    onPress_.Fire();
}

void Button::Release() {
    if (!pressed_) return;
    pressed_ = false;
    if (Widget* widget = Target(); widget != nullptr && pressedColor_) widget->SetColor(normalColor_);
    onRelease_.Fire();
}

void Button::Click() {
    onClick_.Fire();
}

void Button::OnDisable() {
    Release();
}

} // namespace tavimo::engine::ui
