/*
 * Decides which screen to point out next and keeps track of the statistics tour, with all state
 * held in Globals. A hint and its flag are separate steps: Advancing shows the hint, and the flag
 * is raised when the learner opens the screen in question. The tour goes from PROGRESS to
 * VOICE_PRINT to TIPS, passing through a tween state each time; the On...Shown methods start a
 * tween and the "STATS_TWEEN_COMPLETE" event finishes it.
 */
#include "lessons/tutorial.h"

#include "content/brain.h"
#include "lessons/adaptive_controller.h"
#include "lessons/lesson_state.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Flags = Common::Model::TutorialPersisted;

namespace {

bool Flag(std::string_view key) {
    return Globals::Instance().Get<bool>(key);
}
void Raise(std::string_view key) {
    Globals::Instance().Set(key, true);
}

Tutorial::StatsState Stats() {
    return Globals::Instance().Get<Tutorial::StatsState>(Common::Model::Vars::Tutorial::STATS_STATE);
}
void SetStats(Tutorial::StatsState state) {
    Globals::Instance().Set(Common::Model::Vars::Tutorial::STATS_STATE, state);
}

} // namespace

void Tutorial::Init() {
    Common::Model::Dispatcher::Instance().AddListener(
        "STATS_TWEEN_COMPLETE", Globals::BlindOnChange::Free(&Tutorial::OnStatsTweenComplete));
}

// Shows at most one hint per call, in the fixed order statistics, custom, settings. A hint comes
// back with each new phrase until its screen is opened, and holds back the later ones: after five
// phrases with the statistics screen unopened, statistics is still the one suggested. With two
// phrases done and the first two flags raised the result is false, as settings needs three.
bool Tutorial::Advancing() {
    std::int32_t completed = Content::Brain::Count();
    if (completed <= 0) return false;
    if (!Flag(Flags::SUGGESTED_STATS)) {
        SuggestStats();
        return true;
    }
    if (completed < 2) return false;
    if (!Flag(Flags::SUGGESTED_CUSTOM)) {
        SuggestCustom();
        return true;
    }
    if (completed < 3 || Flag(Flags::SUGGESTED_SETTINGS)) return false;
    SuggestSettings();
    return true;
}

void Tutorial::SuggestStats() {
    AdaptiveController::SuggestStats();
}
void Tutorial::SuggestCustom() {
    AdaptiveController::SuggestCustom();
}
void Tutorial::SuggestSettings() {
    AdaptiveController::SuggestSettings();
}
void Tutorial::SuggestTips() {
    AdaptiveController::ShowTipTutorial();
}

void Tutorial::OpeningStats() {
    AdaptiveController::StopSuggestStats();
    Raise(Flags::SUGGESTED_STATS);
    // The tour's only way in: the first opening of the statistics screen until the tour has ended.
    if (!Flag(Flags::SHOWN_STATS_TUTORIAL)) SetStats(StatsState::PROGRESS);
}

// SHOWN_CUSTOM is raised by FinishCustomTutorial, not here, so a demonstration that was left early
// starts again at the next opening.
void Tutorial::OpeningCustom() {
    AdaptiveController::StopSuggestCustom();
    Raise(Flags::SUGGESTED_CUSTOM);
    if (!Flag(Flags::SHOWN_CUSTOM)) LessonState::StartTutorial();
}

void Tutorial::OpeningSettings() {
    AdaptiveController::StopSuggestSettings();
    Raise(Flags::SUGGESTED_SETTINGS);
}

void Tutorial::OpeningTip() {
    AdaptiveController::StopSuggestTips();
    Raise(Flags::SUGGESTED_TIPS);
}

void Tutorial::FinishCustomTutorial() {
    LessonState::StopTutorial();
    Raise(Flags::SHOWN_CUSTOM);
}

void Tutorial::OnStatsProgressShown() {
    SetStats(StatsState::TWEEN_TO_VOICE_PRINT);
}
void Tutorial::OnStatsVoicePrintShown() {
    SetStats(StatsState::TWEEN_TO_TIPS);
}

void Tutorial::OnStatsTipsShown() {
    SetStats(StatsState::NONE);
    Raise(Flags::SHOWN_STATS_TUTORIAL);
}

// Has the same effect as finishing the tips step, but ends the tour from whichever step it is in.
void Tutorial::ConfirmStatsFlowShown() {
    SetStats(StatsState::NONE);
    Raise(Flags::SHOWN_STATS_TUTORIAL);
}

// Acts on the two tween states alone; a tween that ends in any other state, such as after the tour
// was confirmed, changes nothing.
void Tutorial::OnStatsTweenComplete() {
    if (Stats() == StatsState::TWEEN_TO_TIPS)
        SetStats(StatsState::TIPS);
    else if (Stats() == StatsState::TWEEN_TO_VOICE_PRINT)
        SetStats(StatsState::VOICE_PRINT);
}

} // namespace MERAK::LQ
