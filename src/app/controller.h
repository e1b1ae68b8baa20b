#pragma once

#include <string>

#include "app/states.h"

namespace MERAK::LQ {

// The screen controller: owns the writes to "runtime.screen", "runtime.overlay" and the panel flags
// beside them ("runtime.show_settings", "runtime.show_tasks", "runtime.sign_in"), and the side
// effects that go with each change (starting or resuming a lesson, tutorial steps, analytics).
//
// It holds no state of its own. Screen changes are plain writes: the current screen is never checked
// and every write notifies the screen widgets, also when the value stays the same. A side effect
// whose part is not built yet (see Hooks) is logged as a warning and the screen change still happens;
// a failure of a built side effect propagates to the caller (a command: the shell logs it).
// Main thread only. The first call of any operation registers the "CONTINUE_PROMPT" listener.
class Controller {
public:
    // WELCOME when the intro was completed in an earlier run ("persist.intro.complete"), else INTRO.
    static void Start();
    static void ShowInto();
    static void ShowWelcome();
    static void OpenLanguageMenu();
    // Sets the learner's language first; then INTRO while the intro is not complete, else ACCOUNT
    // with the settings menu closed.
    static void SelectLanguage(const std::string& lang);
    // Practising a typed phrase: the phrase becomes "runtime.custom.prompt.text" and the prompt
    // lesson's current lesson, then ResetUI.
    static void ShowCustom(const std::string& phrase);
    // CUSTOM_PRACTICE with a reset recorder; the provider in "pronunciation.current" moves to
    // "pronunciation.PREV" and the typing field is emptied (input event RESET).
    static void ResetUI();
    static void OnContinueButton();
    static void OnIntroComplete();
    static void OnLessonAbort();
    static void OnAbortConfirmed();
    static void OnLessonComplete();
    static void OpenStats();
    static void CloseStats();
    static void OpenCustomInput();
    static void OpenCategories();
    static void CloseCategories();
    static void OpenAccount();
    static void CloseAccount();
    static void OpenTeach(const std::string& id);
    static void CloseTeach();
    static void OpenLessonTranslation();
    static void CloseLessonTranslation();
    static void CloseLeveUp();
    static void ShowSettings(bool show);
    static void OpenSignIn();
    static void CloseSignIn();

private:
    static void EnsureListening();
    static void SetScreen(States::Screens screen);
    static void SetOverlay(States::Overlay overlay);
    // Reports the screen or overlay just set to analytics.
    static void Report();
    static void ReportOverlay();
};

} // namespace MERAK::LQ
