/*
 * Moves the app between its screens, overlay and panels by writing variables in the global store,
 * and runs the side effects that belong to each move. A typical operation calls SetScreen or
 * SetOverlay, passes its hooks through Step and ends with a report. The current screen lives in
 * the store rather than here, so the order of writes and hooks within an operation is what its
 * listeners and hooks observe. A hook that fails with anything but HookMissing leaves the
 * operation at that point, and the writes already made stay.
 */
#include "app/controller.h"

#include <memory>

#include "app/events.h"
#include "app/hooks.h"
#include "engine/log.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "voice/recorder.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Dispatcher;
using Common::Model::Globals;
using Common::Model::Vars;

// Runs a side effect whose part may not be built yet: a missing one is said in the log and the
// operation goes on.
template <class HookType, class... Args> void Step(const HookType& hook, const Args&... args) {
    // Only HookMissing is caught, so other exceptions reach the caller and skip its remaining
    // steps. A HookMissing thrown deeper, by an installed function that calls an empty hook
    // itself, is logged here in the same way.
    try {
        hook(args...);
    } catch (const HookMissing& missing) {
        tavimo::engine::LogWarning(std::string("Controller: ") + missing.what());
    }
}

void ContinuePrompt() {
    Controller::OnContinueButton();
}

} // namespace

// The flag makes registration happen once per process; without it each operation would add another
// listener, and one CONTINUE_PROMPT event would write the screen several times.
void Controller::EnsureListening() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    Dispatcher::Instance().AddListener(Events::CONTINUE_PROMPT,
                                       Globals::BlindOnChange::Free(&ContinuePrompt));
}

// The listener is registered before the write, so it is already in place when the write notifies
// the widgets.
void Controller::SetScreen(States::Screens screen) {
    EnsureListening();
    Globals::Instance().Set(Vars::SCREEN, screen);
}

// The overlay is a separate variable, so the screen beneath keeps its value while an overlay opens
// or closes.
void Controller::SetOverlay(States::Overlay overlay) {
    EnsureListening();
    Globals::Instance().Set(Vars::OVERLAY, overlay);
}

// The hook gets no argument, so the screen has to be written to the store before this call.
void Controller::Report() {
    Step(Hooks::Analytics::ReportScreen);
}

void Controller::ReportOverlay() {
    Step(Hooks::Analytics::ReportOverlay);
}

void Controller::Start() {
    if (Globals::Instance().Get<bool>(Common::Model::Persist::INTRO_COMPLETE)) {
        ShowWelcome();
    } else {
        ShowInto();
    }
}

void Controller::ShowInto() {
    SetScreen(States::Screens::INTRO);
    Report();
}

void Controller::ShowWelcome() {
    SetScreen(States::Screens::WELCOME);
    Report();
}

void Controller::OpenLanguageMenu() {
    SetScreen(States::Screens::LANGUAGE_SELECT);
}

// The language hook runs before any screen write, so the widgets notified by that write come after
// the change. With the intro incomplete the method ends in ShowInto and leaves the settings flag
// as it was.
void Controller::SelectLanguage(const std::string& lang) {
    Step(Hooks::Localization::SetLanguage, lang);
    if (!Globals::Instance().Get<bool>(Common::Model::Persist::INTRO_COMPLETE)) {
        ShowInto();
        return;
    }
    Globals::Instance().Set(Vars::SHOW_SETTINGS, false);
    SetScreen(States::Screens::ACCOUNT);
}

void Controller::ShowCustom(const std::string& phrase) {
    // The custom prompt's data lives right under its root: "this.data.text" reads this key.
    Globals::Instance().Set(std::string(Vars::CUSTOM_PROMPT) + ".text", phrase);
    // The lesson receives the key of the prompt's root, not the phrase, so the text has to be
    // stored under that root first.
    Step(Hooks::Lesson::SetLesson, std::string(Vars::CUSTOM_PROMPT));
    ResetUI();
    Step(Hooks::Tutorial::FinishCustomTutorial);
}

void Controller::ResetUI() {
    // Read on entry, so PREV gets the value held before the recorder reset and the screen write,
    // whatever those two do to CURRENT.
    Common::Model::Value current = Globals::Instance().Get(Vars::Pronunciation::CURRENT);
    Recorder::Instance().Reset();
    SetScreen(States::Screens::CUSTOM_PRACTICE);
    Globals::Instance().Set(Vars::Pronunciation::PREV, current);
    // The event's name is the input field's variable key, and RESET travels as its data.
    Dispatcher::Instance().Dispatch(Vars::Custom::RAW_INPUT, Events::Input::RESET);
}

void Controller::OnContinueButton() {
    SetScreen(States::Screens::ADAPTIVE);
}

// Start runs before the screen write here, while Resume elsewhere runs after it. If an installed
// Start throws, the intro's screen therefore stays.
void Controller::OnIntroComplete() {
    Step(Hooks::Adaptive::Start);
    SetScreen(States::Screens::ADAPTIVE);
    Report();
}

// Closes the task panel as well, which OnAbortConfirmed leaves alone; both then resume the
// adaptive lesson after the screen write.
void Controller::OnLessonAbort() {
    Globals::Instance().Set(Vars::SHOW_TASKS, false);
    SetScreen(States::Screens::ADAPTIVE);
    Step(Hooks::Adaptive::Resume);
}

void Controller::OnAbortConfirmed() {
    SetScreen(States::Screens::ADAPTIVE);
    Step(Hooks::Adaptive::Resume);
}

void Controller::OnLessonComplete() {
    SetScreen(States::Screens::ADAPTIVE);
}

void Controller::OpenStats() {
    SetScreen(States::Screens::STATS);
    Step(Hooks::Tutorial::OpeningStats);
    Report();
}

void Controller::CloseStats() {
    SetScreen(States::Screens::ADAPTIVE);
    Step(Hooks::Tutorial::ConfirmStatsFlowShown);
    Report();
}

// The screen is written before the input is selected, so the selection step runs with CUSTOM_ENTRY
// already current.
void Controller::OpenCustomInput() {
    SetScreen(States::Screens::CUSTOM_ENTRY);
    Step(Hooks::Tutorial::OpeningCustom);
    Step(Hooks::CustomInput::SelectInputAutomatically);
    Report();
}

void Controller::OpenCategories() {
    SetScreen(States::Screens::CATEGORIES);
    Report();
}

// The settings flag is cleared before the screen write, so listeners to the screen change already
// find the panel closed.
void Controller::CloseCategories() {
    Globals::Instance().Set(Vars::SHOW_SETTINGS, false);
    SetScreen(States::Screens::ADAPTIVE);
    Step(Hooks::Adaptive::Resume);
    Report();
}

void Controller::OpenAccount() {
    Globals::Instance().Set(Vars::SHOW_SETTINGS, false);
    SetScreen(States::Screens::ACCOUNT);
    Step(Hooks::Tutorial::OpeningSettings);
    Report();
}

void Controller::CloseAccount() {
    SetScreen(States::Screens::ADAPTIVE);
    Step(Hooks::Adaptive::Resume);
    Report();
}

// The id goes unchanged to the teach hook, which runs once TEACH is the current screen.
void Controller::OpenTeach(const std::string& id) {
    SetScreen(States::Screens::TEACH);
    Step(Hooks::TeachLesson::Teach, id);
    Report();
}

void Controller::CloseTeach() {
    SetScreen(States::Screens::ADAPTIVE);
    Step(Hooks::Adaptive::Resume);
    Report();
}

void Controller::OpenLessonTranslation() {
    SetOverlay(States::Overlay::TRANSLATION);
    Step(Hooks::Translation::Translate);
    ReportOverlay();
}

void Controller::CloseLessonTranslation() {
    SetOverlay(States::Overlay::NONE);
}

void Controller::CloseLeveUp() {
    SetOverlay(States::Overlay::NONE);
}

// Panel flags do not pass through SetScreen or SetOverlay, so this method and the two sign-in
// methods register the listener themselves.
void Controller::ShowSettings(bool show) {
    EnsureListening();
    Globals::Instance().Set(Vars::SHOW_SETTINGS, show);
    Step(Hooks::Tutorial::OpeningSettings);
}

void Controller::OpenSignIn() {
    EnsureListening();
    Globals::Instance().Set(Vars::SIGN_IN, true);
}

void Controller::CloseSignIn() {
    EnsureListening();
    Globals::Instance().Set(Vars::SIGN_IN, false);
}

} // namespace MERAK::LQ
