/*
 * Connects a button's event to a shell command line. OnBound registers a handler on the event that
 * the subclass picks, Run expands and starts the command, and OnDestroy removes the handler.
 * When() must give the same answer at both ends, or the removal would go to another event.
 */
#include "views/command_views.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/button.h"
#include "model/expressions.h"
#include "shells/shell.h"

namespace MERAK::Common::Views {
namespace {

tavimo::engine::ui::UiEvent<>& EventOf(tavimo::engine::ui::Button& button,
                                       ButtonCommandView::Trigger trigger) {
    if (trigger == ButtonCommandView::Trigger::Press) return button.OnPress();
    if (trigger == ButtonCommandView::Trigger::Release) return button.OnRelease();
    return button.OnClick();
}

} // namespace

void ButtonCommandView::OnBound() {
    auto button = Object()->GetComponent<tavimo::engine::ui::Button>();
    if (!button) {
        tavimo::engine::LogWarning("UI: a command view on " + Object()->Name() + " has no button");
        return;
    }
    // A weak pointer keeps the button's handler from holding the view alive; the check inside also
    // stops a destroyed view that something else still holds.
    std::weak_ptr<ButtonCommandView> self = Self<ButtonCommandView>();
    handle_ = EventOf(*button, When()).Add([self] {
        if (auto view = self.lock(); view && !view->IsDestroyed()) view->Run();
    });
}

void ButtonCommandView::OnDestroy() {
    // Still 0 when no button was found at binding, so there is nothing to remove.
    if (handle_ == 0) return;
    if (auto button = Object()->GetComponent<tavimo::engine::ui::Button>()) {
        EventOf(*button, When()).Remove(handle_);
    }
}

void ButtonCommandView::Run() {
    // Expanded at each firing, so the line uses the values of that moment.
    std::string line = Model::Expressions::Instance().Evaluate(command, dataProvider.get());
    Shells::Shell::RunInNewShell(line);
}

} // namespace MERAK::Common::Views
