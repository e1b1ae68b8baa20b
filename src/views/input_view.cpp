/*
 * Passes text from an input field to a variable and turns dispatched events into actions on the
 * field. The field's callbacks and the event listener are attached once in OnBound(). Text
 * normally goes straight from OnText() to the store, but during a reset it waits in pending_ for
 * OnFrame().
 */
#include "views/input_view.h"

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "model/dispatcher.h"

namespace MERAK::Common::Views {
namespace {

using tavimo::engine::ui::Button;
using tavimo::engine::ui::InputField;
using Input = MERAK::LQ::Events::Input;

// The data may carry the event as its number or as its name, so either match is enough.
bool IsEvent(const Model::Value& data, Input which, const char* name) {
    return Model::Convert<std::int32_t>(data) == static_cast<std::int32_t>(which) ||
           Model::Convert<std::string>(data) == name;
}

} // namespace

void InputView::OnBound() {
    auto input = Object()->GetComponent<InputField>();
    if (!input) return;
    // The callbacks hold the view weakly so that the field does not keep it alive, and check
    // IsDestroyed() because a destroyed component may still have other owners.
    std::weak_ptr<InputView> self = Self<InputView>();
    input->OnChange().Add([self](const std::string& text) {
        if (auto view = self.lock(); view && !view->IsDestroyed()) view->OnText(text);
    });
    input->OnSubmit().Add([self] {
        auto view = self.lock();
        if (!view || view->IsDestroyed()) return;
        // Resolved at each submit, so a button added or removed later is respected.
        tavimo::engine::GameObject* submit =
            tavimo::engine::ResolveObjectPath(*view->Object(), view->SubmitButton);
        if (auto button = submit ? submit->GetComponent<Button>() : nullptr) {
            button->Press();
            button->Release();
            button->Click();
        } else {
            view->FocusNext();
        }
    });
    input->OnTab().Add([self] {
        if (auto view = self.lock(); view && !view->IsDestroyed()) view->FocusNext();
    });
    Model::Dispatcher::Instance().AddListener(
        target, Globals::OnChange::Bind(Self<InputView>(), &InputView::OnEvent));
}

void InputView::OnText(const std::string& text) {
    if (inEvent_) {
        pending_ = text;
        return;
    }
    Globals::Instance().Set(target, text);
}

void InputView::OnFrame() {
    if (!pending_) return;
    // Taken out and cleared before the write, so a change queued while Set() runs is kept for the
    // next frame.
    std::string text = std::move(*pending_);
    pending_.reset();
    Globals::Instance().Set(target, text);
}

void InputView::FocusNext() {
    tavimo::engine::GameObject* next = tavimo::engine::ResolveObjectPath(*Object(), nextInput);
    if (auto field = next ? next->GetComponent<InputField>() : nullptr) field->Focus();
}

void InputView::OnEvent(const Model::Value& data) {
    auto input = Object()->GetComponent<InputField>();
    if (!input) return;
    if (IsEvent(data, Input::SELECT, "SELECT")) input->Focus();
    if (IsEvent(data, Input::RESET, "RESET")) {
        // Emptying the field can call OnText() from inside this listener; the flag makes it queue
        // the text instead of writing it.
        inEvent_ = true;
        input->SetValue("");
        inEvent_ = false;
    }
}

} // namespace MERAK::Common::Views
