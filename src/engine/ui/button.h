#pragma once

#include <optional>

#include "engine/component.h"
#include "engine/ui/geometry.h"
#include "engine/ui/ui_event.h"

namespace tavimo::engine::ui {

class Widget;

// Makes the widget on its object pressable: a pointer that goes down on it presses the button, the
// pointer going up anywhere releases it, and a release over the button is a click. While pressed,
// the widget is tinted with the pressed colour (when set). A disabled component ignores the pointer.
class Button : public Component {
public:
    bool Pressed() const { return pressed_; }
    // Pointer down on the button (or a script's press).
    void Press();
    // Pointer up, wherever it is: ends the press (nothing when not pressed).
    void Release();
    void Click();

    UiEvent<>& OnPress() { return onPress_; }
    UiEvent<>& OnRelease() { return onRelease_; }
    UiEvent<>& OnClick() { return onClick_; }

    void SetPressedColor(std::optional<Color> color) { pressedColor_ = color; }

    // The widget that takes the pointer (the one on the same object), or null.
    Widget* Target() const;

protected:
    void OnDisable() override;

private:
    bool pressed_ = false;
    std::optional<Color> pressedColor_;
    Color normalColor_;
    UiEvent<> onPress_;
    UiEvent<> onRelease_;
    UiEvent<> onClick_;
};

} // namespace tavimo::engine::ui
