#pragma once

#include <string>

#include "engine/component.h"
#include "engine/ui/ui_event.h"

namespace tavimo::engine::ui {

class Label;

// An editable line of text shown by the label on the same object; the placeholder text, or the
// placeholder object (a path from this object, e.g. "../Hint"), shows while the value is empty and
// nothing is being composed. A
// click on a Button of the same object focuses the field. One field at a time has the focus. Typing goes to
// the focused field; Submit is the enter key. Main thread only.
class InputField : public Component {
public:
    ~InputField() override;

    const std::string& Value() const { return value_; }
    // Replaces the text; fires OnChange when it differs.
    void SetValue(std::string value);
    // Appends typed text at the end, one character at a time as a keyboard would (OnChange for each).
    // Typed text ends any composition.
    void Type(std::string_view text);
    // The text an input method is composing (Japanese kana before their conversion, say): shown
    // underlined after the value until it is typed or cleared, but not part of the value.
    void SetComposition(std::string text);
    const std::string& Composition() const { return composition_; }
    void SetPlaceholder(std::string text);
    void SetPlaceholderObject(std::string path);
    void SetCharacterLimit(int limit) { limit_ = limit; }

    void Focus();
    void Unfocus();
    bool Focused() const { return focused_ == this; }
    static InputField* FocusedField() { return focused_; }
    void Submit();
    // The tab key while focused.
    void Tab();

    UiEvent<const std::string&>& OnChange() { return onChange_; }
    UiEvent<>& OnSubmit() { return onSubmit_; }
    UiEvent<>& OnTab() { return onTab_; }

protected:
    void OnStart() override;
    void OnDisable() override;

private:
    void Show();

    std::string value_;
    std::string composition_;
    std::string placeholder_;
    std::string placeholderObject_;
    int limit_ = 0; // 0: none
    UiEvent<const std::string&> onChange_;
    UiEvent<> onSubmit_;
    UiEvent<> onTab_;
    static InputField* focused_;
};

} // namespace tavimo::engine::ui
