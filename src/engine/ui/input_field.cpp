/*
 * Keeps the typed value and the text being composed apart, and rebuilds the label from both
 * whenever either changes. Typing goes through SetValue one character at a time, so the limit and
 * the change event work the same for keys and scripts. Focus is one static pointer shared by the
 * fields, which a field clears when it is disabled or destroyed.
 */
#include "engine/ui/input_field.h"

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/utf8.h"

namespace tavimo::engine::ui {

InputField* InputField::focused_ = nullptr;

InputField::~InputField() {
    if (focused_ == this) focused_ = nullptr;
}

void InputField::OnStart() {
    if (auto button = Object()->GetComponent<Button>()) {
        // The button may keep this handler after the field is gone, so the weak pointer is checked
        // before the field is touched.
        std::weak_ptr<Component> self = Weak();
        button->OnClick().Add([this, self] {
            if (IsAlive(self)) Focus();
        });
    }
    Show();
}

void InputField::OnDisable() {
    Unfocus();
}

namespace {

// Typed text is shown as typed: a zero-width space after each bracket keeps it from forming a tag.
std::string AsTyped(const std::string& text) {
    std::string shown;
    for (char c : text) {
        shown.push_back(c);
        // Only the shown copy gets the extra character; value_ keeps the text as typed.
        if (c == '[') shown += "\u200B";
    }
    return shown;
}

} // namespace

void InputField::Show() {
    if (Object() == nullptr) return;
    const bool empty = value_.empty() && composition_.empty();
    if (GameObject* hint = ResolveObjectPath(*Object(), placeholderObject_)) hint->SetActive(empty);
    auto label = Object()->GetComponent<Label>();
    if (!label) return;
    if (empty) {
        label->SetText("[8A94A6]" + AsTyped(placeholder_) + "[-]");
        return;
    }
    label->SetText(AsTyped(value_) + (composition_.empty() ? "" : "[u]" + AsTyped(composition_) + "[/u]"));
}

void InputField::SetComposition(std::string text) {
    if (text == composition_) return;
    composition_ = std::move(text);
    Show();
}

void InputField::SetValue(std::string value) {
    if (limit_ > 0) {
        std::u32string code = DecodeUtf8(value);
        // The limit counts code points, not bytes, so the cut never splits a UTF-8 sequence.
        if (code.size() > static_cast<std::size_t>(limit_)) value = EncodeUtf8(code.substr(0, limit_));
    }
    // Compared after the cut, so typing at the end of a full field changes nothing and fires no
    // event.
    if (value == value_) return;
    value_ = std::move(value);
    Show();
    onChange_.Fire(value_);
}

void InputField::Type(std::string_view text) {
    if (!composition_.empty()) {
        composition_.clear();
        Show();
    }
    for (char32_t c : DecodeUtf8(text)) {
        std::string next = value_;
        AppendUtf8(next, c);
        SetValue(std::move(next));
    }
}

void InputField::SetPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    Show();
}

void InputField::SetPlaceholderObject(std::string path) {
    placeholderObject_ = std::move(path);
    Show();
}

void InputField::Focus() {
    focused_ = this;
}

void InputField::Unfocus() {
    // A field without the focus must not take it from the one that has it.
    if (focused_ == this) focused_ = nullptr;
    // What was left uncommitted goes with the focus, as the input method drops it too.
    SetComposition("");
}

void InputField::Submit() {
    onSubmit_.Fire();
}

void InputField::Tab() {
    if (Focused()) onTab_.Fire();
}

} // namespace tavimo::engine::ui
