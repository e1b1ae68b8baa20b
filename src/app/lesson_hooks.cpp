/*
 * Fills two sets of call slots that run in opposite directions. ScreenSteps receives the functions
 * that lessons call to leave a lesson, open a screen, show an overlay or report an achievement.
 * The Hooks slots receive the operations of the lesson, teach, intro, tutorial, input and
 * translation code. Init::Initialize calls InstallLessonHooks after those parts are initialised
 * and before the controller starts. The functions are handed over here, not called.
 */
#include "app/lesson_hooks.h"

#include "app/controller.h"
#include "app/hooks.h"
#include "app/states.h"
#include "lessons/adaptive_controller.h"
#include "lessons/custom_input_state.h"
#include "lessons/elicited_imitation_state.h"
#include "lessons/intro_state.h"
#include "lessons/lesson_state.h"
#include "lessons/lesson_translation.h"
#include "lessons/record_button.h"
#include "lessons/screen_steps.h"
#include "lessons/teach_controller.h"
#include "lessons/tutorial.h"
#include "model/enum_info.h"
#include "model/globals.h"
#include "model/vars.h"
#include "services/analytics_controller.h"
#include "services/social_sdk.h"

namespace MERAK::LQ {

namespace {

// Takes the overlay by name and converts it to the enum before storing it, so the overlay variable
// holds a States::Overlay and not a text.
void ShowOverlay(const std::string& name) {
    auto overlay = Common::Model::Convert<States::Overlay>(Common::Model::Value(name));
    Common::Model::Globals::Instance().Set(Common::Model::Vars::OVERLAY, overlay);
    // ReportOverlay gets no argument, so the variable is set before it is called. NONE means that
    // no overlay is shown, and it is not reported.
    if (overlay != States::Overlay::NONE) AnalyticsController::ReportOverlay();
}

// Builds the whole set in a local object and moves it over in one call, so ScreenSteps is never
// handed a partly filled set. A step added to ScreenSteps needs its assignment here.
void InstallScreenSteps() {
    ScreenSteps steps;
    steps.onLessonComplete = &Controller::OnLessonComplete;
    steps.onLessonAbort = &Controller::OnLessonAbort;
    steps.onAbortConfirmed = &Controller::OnAbortConfirmed;
    steps.onIntroComplete = &Controller::OnIntroComplete;
    steps.openLanguageMenu = &Controller::OpenLanguageMenu;
    steps.closeTeach = &Controller::CloseTeach;
    steps.openTeach = &Controller::OpenTeach;
    steps.showCustom = &Controller::ShowCustom;
    // Bound to the local function above, not to Controller, because the name must be converted and
    // the overlay reported.
    steps.showOverlay = &ShowOverlay;
    steps.reportAchievement = &Facebook::LogAchievement;
    steps.reportTutorialComplete = &Facebook::LogCompletedTutorial;
    ScreenSteps::Install(std::move(steps));
}

void InstallLessonSteps() {
    Hooks::Adaptive::Start.Install(&AdaptiveController::Start);
    Hooks::Adaptive::Resume.Install(&AdaptiveController::Resume);
    Hooks::Adaptive::PromptComplete.Install(&AdaptiveController::PromptComplete);
    Hooks::TeachLesson::Teach.Install(&TeachController::Teach);
    Hooks::TeachLesson::AcceptTeach.Install(&TeachController::AcceptTeach);
    Hooks::TeachLesson::PromptComplete.Install(&TeachController::PromptComplete);
    // The lambda wraps the result in the Hooks::Provider the slot returns. It asks TeachController
    // on each call, so the caller gets the provider of that moment and not the one at start-up;
    // the lesson slot below works the same way.
    Hooks::TeachLesson::CurrentProvider.Install(
        [] { return Hooks::Provider(TeachController::CurrentDataProvider()); });
    Hooks::Lesson::SetLesson.Install(&LessonState::SetLesson);
    Hooks::Lesson::CurrentProvider.Install(
        [] { return Hooks::Provider(LessonState::CurrentDataProvider()); });
    Hooks::Lesson::PromptComplete.Install(&LessonState::PromptComplete);
    Hooks::Lesson::PromptAbort.Install(&LessonState::PromptAbort);
    Hooks::Lesson::WordComplete.Install(&LessonState::WordComplete);
    Hooks::Lesson::WordAbort.Install(&LessonState::WordAbort);
    Hooks::Lesson::ShowInputDemo.Install(&LessonState::ShowInputDemo);
    // The lesson's recording slots go to the record button's press and release, not to
    // LessonState. The elicited imitation and intro slots further down go straight to their own
    // states.
    Hooks::Lesson::StartRecording.Install(&LessonRecordButton::Press);
    Hooks::Lesson::StopRecording.Install(&LessonRecordButton::Release);
    Hooks::Lesson::FocusWord.Install(&LessonState::FocusWord);
    Hooks::CustomInput::SelectInputAutomatically.Install(&CustomInputState::SelectInputAutomatically);
    Hooks::CustomInput::SubmitCustomPrompt.Install(&CustomInputState::SubmitCustomPrompt);
    Hooks::CustomInput::InputAbort.Install(&CustomInputState::InputAbort);
    Hooks::ElicitedImitation::Start.Install(&ElicitedImitationState::Start);
    Hooks::ElicitedImitation::StartRecording.Install(&ElicitedImitationState::StartRecording);
    Hooks::ElicitedImitation::StopRecording.Install(&ElicitedImitationState::StopRecording);
    Hooks::ElicitedImitation::Accept.Install(&ElicitedImitationState::Accept);
    Hooks::ElicitedImitation::Abort.Install(&ElicitedImitationState::Abort);
    Hooks::Intro::Accept.Install(&IntroState::Accept);
    Hooks::Intro::StartRecording.Install(&IntroState::StartRecording);
    Hooks::Intro::StopRecording.Install(&IntroState::StopRecording);
    Hooks::Intro::Skip.Install(&IntroState::Skip);
    Hooks::Tutorial::FinishCustomTutorial.Install(&Tutorial::FinishCustomTutorial);
    Hooks::Tutorial::OpeningStats.Install(&Tutorial::OpeningStats);
    Hooks::Tutorial::ConfirmStatsFlowShown.Install(&Tutorial::ConfirmStatsFlowShown);
    Hooks::Tutorial::OpeningCustom.Install(&Tutorial::OpeningCustom);
    Hooks::Tutorial::OpeningSettings.Install(&Tutorial::OpeningSettings);
    // For the three Seen slots the names differ on the two sides: SeenStatsProgress, for example,
    // calls OnStatsProgressShown. Search for both names when following these calls.
    Hooks::Tutorial::SeenStatsProgress.Install(&Tutorial::OnStatsProgressShown);
    Hooks::Tutorial::SeenStatsTips.Install(&Tutorial::OnStatsTipsShown);
    Hooks::Tutorial::SeenStatsVoicePrint.Install(&Tutorial::OnStatsVoicePrintShown);
    // The slot passes no lesson, so the lambda looks up the adaptive controller's current one when
    // the hook is called, and the translation follows lesson changes.
    Hooks::Translation::Translate.Install(
        [] { LessonTranslation::Translate(AdaptiveController::CurrentLesson()); });
}

} // namespace

void InstallLessonHooks() {
    InstallScreenSteps();
    InstallLessonSteps();
}

} // namespace MERAK::LQ
