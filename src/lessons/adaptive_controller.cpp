/*
 * Drives the practice loop around one current phrase, held together with its recognition cycle in
 * a single static object. AdvanceContent asks the phrase history for an id, SetLesson publishes it
 * through the global variables and clears what the previous phrase left, and the recording and
 * recognition calls are handed on to the cycle. PromptComplete closes the phrase and either opens
 * a teach lesson or sets PROGRESS, which Update, run every frame, turns into the next
 * AdvanceContent. Init has to run first, since it registers Update.
 */
#include "lessons/adaptive_controller.h"

#include "accents/accents.h"
#include "accents/dialects.h"
#include "app/frame_callbacks.h"
#include "content/brain.h"
#include "engine/log.h"
#include "lessons/lesson_state.h"
#include "lessons/screen_steps.h"
#include "lessons/tutorial.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Common::Model::Vars;

namespace {

struct Adaptive {
    std::string content;
    // EngineTime of the last PromptComplete; Update measures its pause from here.
    double time = 0.0;
    // The cycle gets the provider as a function, not a finished record, because the record depends
    // on the prompt path that is set when it is called.
    RecognitionCycle cycle{Vars::Adaptive::RECOGNITION_STATE, Vars::Adaptive::SUMMARY,
                           &AdaptiveController::CurrentDataProvider};
};

Adaptive& The() {
    static Adaptive adaptive;
    return adaptive;
}

void SetTutorialState(AdaptiveController::TutorialState state) {
    Globals::Instance().Set(Vars::Adaptive::TUTORIAL_STATE, state);
}

// Clears the hint only while it is the one shown, so a late stop for STATS does not remove a
// CUSTOM hint that has replaced it.
void StopTutorialState(AdaptiveController::TutorialState shown) {
    if (Globals::Instance().Get<AdaptiveController::TutorialState>(Vars::Adaptive::TUTORIAL_STATE) == shown)
        SetTutorialState(AdaptiveController::TutorialState::NONE);
}

// Puts one blank between words and none at the ends: {"a", "b"} gives "a b", and an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

const std::string kSearchCount(Common::Model::Persist::ADAPTIVE_SEARCH_COUNT);

} // namespace

void AdaptiveController::Init() {
    Globals::Instance().Set(Vars::Adaptive::LESSON_PART, LessonPart::NONE);
    Common::Utils::FrameCallbacks::Instance().AddEveryFrame(
        Common::Utils::FrameCallbacks::Callback::Free(&AdaptiveController::Update));
    // The accented text depends on the active dialects as well as on the phrase, so a change of
    // dialect has to rebuild it between phrases too.
    Dialects::SetOnActiveChanged(&AdaptiveController::RecalculatedAccentedPrompt);
}

void AdaptiveController::Start() {
    AdvanceContent();
}
void AdaptiveController::Resume() {
    AdvanceContent();
}

void AdaptiveController::AdvanceContent() {
    std::optional<std::string> next = Content::Brain::Next();
    // Without a next phrase the current lesson, its results and the cycle are left as they are.
    if (!next) {
        tavimo::engine::LogError("AdaptiveController: the lesson sheet has no phrase to practise");
        return;
    }
    SetLesson(*next);
    // Called in a statement of its own so that the tutorial hears of every new phrase; inside the
    // condition below it could be skipped when autoplay is off.
    bool tutorialShown = Tutorial::Advancing();
    if (!tutorialShown && !Globals::Instance().Get<bool>("persist.settings.disable_autoplay"))
        PromptAudioController::Play(*next);
}

void AdaptiveController::SetLesson(const std::string& lessonId) {
    // The id is stored first because RecalculatedAccentedPrompt, at the end, reads it from here
    // and not from an argument.
    The().content = lessonId;
    Globals::Instance().Set(Vars::Lesson::PROMPT, "sheet.lessons." + lessonId);
    The().cycle.Reset();
    ResetPhraseResults();
    Globals::Instance().Set("runtime.qa.accents", Joined(Accents::PotentialAccents(lessonId)));
    RecalculatedAccentedPrompt();
}

void AdaptiveController::ResetPhraseResults() {
    LessonRecord::ResetResults(*LessonRecord::Make("", Vars::Adaptive::RESULTS));
}

LessonRecord::Provider AdaptiveController::CurrentDataProvider() {
    return LessonRecord::Make(Globals::Instance().Get<std::string>(Vars::Lesson::PROMPT),
                              Vars::Adaptive::RESULTS);
}

void AdaptiveController::StartRecording() {
    The().cycle.StartRecording();
}
void AdaptiveController::StopRecording() {
    The().cycle.StopRecording();
}
void AdaptiveController::OnRecognitionComplete(RecognitionJob& job) {
    The().cycle.OnRecognitionComplete(job);
}
void AdaptiveController::OnRecognitionError(RecognitionJob& job) {
    The().cycle.OnRecognitionError(job);
}

void AdaptiveController::PromptComplete() {
    Globals& globals = Globals::Instance();
    The().time = EngineTime();
    // The phrase is marked used before anything below asks for the count or the next phrase.
    Content::Brain::UsedLine(The().content);
    The().cycle.CommitAndDrop();
    int count = globals.Get<int>(kSearchCount) + 1;
    globals.Set(kSearchCount, count);
    std::string accent;
    // With search_phrases at 5, the sixth phrase is the first to look for an accent. If none is
    // triggered the count keeps growing, so the search is repeated on each later phrase until one
    // is found and the count returns to 0.
    if (count > globals.Get<int>("sheet.configs.search_phrases")) accent = Accents::GetTriggered();
    if (!accent.empty()) {
        globals.Set(kSearchCount, 0);
        ScreenSteps::Run(ScreenSteps::Installed().openTeach, "openTeach", accent);
    } else {
        // Set only when no teach lesson opens, as PROGRESS is what lets Update move on to the next
        // phrase.
        The().cycle.SetState(RecogntionState::PROGRESS);
    }
    int achievement = globals.Get<int>("sheet.configs.adaptive_phrase_achievement_count");
    // Equality, not "at least", so that counts beyond the configured number do not report the
    // achievement again.
    if (Content::Brain::Count() == achievement) {
        ScreenSteps::Run(ScreenSteps::Installed().reportAchievement, "reportAchievement",
                         "Completed " + std::to_string(achievement) + " phrases");
    }
}

void AdaptiveController::RecalculatedAccentedPrompt() {
    Globals::Instance().Set(Vars::Adaptive::ACCENTED_TEXT, Dialects::GetAccentTextFromId(The().content));
}

void AdaptiveController::SuggestStats() {
    SetTutorialState(TutorialState::STATS);
}
void AdaptiveController::SuggestCustom() {
    SetTutorialState(TutorialState::CUSTOM);
}
void AdaptiveController::SuggestSettings() {
    SetTutorialState(TutorialState::SETTINGS);
}
void AdaptiveController::ShowTipTutorial() {
    SetTutorialState(TutorialState::TIP);
}
void AdaptiveController::StopSuggestStats() {
    StopTutorialState(TutorialState::STATS);
}
void AdaptiveController::StopSuggestCustom() {
    StopTutorialState(TutorialState::CUSTOM);
}
void AdaptiveController::StopSuggestSettings() {
    StopTutorialState(TutorialState::SETTINGS);
}
void AdaptiveController::StopSuggestTips() {
    StopTutorialState(TutorialState::TIP);
}

void AdaptiveController::Update() {
    // With a phrase completed at 10.0, the first frame later than 11.0 brings the next one.
    if (State() == RecogntionState::PROGRESS && EngineTime() > The().time + 1.0) AdvanceContent();
}

const std::string& AdaptiveController::CurrentLesson() {
    return The().content;
}
RecogntionState AdaptiveController::State() {
    return The().cycle.State();
}

} // namespace MERAK::LQ
