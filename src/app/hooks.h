#pragma once

#include <memory>
#include <string>

#include "app/hook.h"
#include "model/global_string_data_provider.h"

namespace MERAK::LQ {

// Every step the screen controller and the commands leave to the lessons, the tutorial and the
// services, one hook each, named after the operation that will provide it. The part that builds an
// operation installs it at start-up (Hooks::Adaptive::Start.Install(&AdaptiveController::Start));
// nothing else changes when it arrives.
struct Hooks {
    using Provider = std::shared_ptr<Common::Model::IGlobalStringDataProvider>;

    struct Adaptive {
        static inline Hook<void()> Start{"AdaptiveController.Start"};
        static inline Hook<void()> Resume{"AdaptiveController.Resume"};
        static inline Hook<void()> PromptComplete{"AdaptiveController.PromptComplete"};
    };
    struct TeachLesson {
        static inline Hook<void(const std::string& accent)> Teach{"TeachController.Teach"};
        static inline Hook<void()> AcceptTeach{"TeachController.AcceptTeach"};
        static inline Hook<void()> PromptComplete{"TeachController.PromptComplete"};
        // The data provider of the teach lesson's current prompt.
        static inline Hook<Provider()> CurrentProvider{"TeachController.CurrentProvider"};
    };
    struct Lesson {
        static inline Hook<void(const std::string& key)> SetLesson{"LessonState.SetLesson"};
        static inline Hook<void(const std::string& id)> Play{"LessonState.Play"};
        // The data provider of the prompt lesson's current prompt.
        static inline Hook<Provider()> CurrentProvider{"LessonState.CurrentProvider"};
        static inline Hook<void()> PromptComplete{"LessonState.PromptComplete"};
        static inline Hook<void()> PromptAbort{"LessonState.PromptAbort"};
        static inline Hook<void()> WordComplete{"LessonState.WordComplete"};
        static inline Hook<void()> WordAbort{"LessonState.WordAbort"};
        static inline Hook<void()> StopPompt{"LessonState.StopPompt"};
        static inline Hook<void()> StopPlayback{"LessonState.StopPlayback"};
        static inline Hook<void()> ShowInputDemo{"LessonState.ShowInputDemo"};
        // The record button: held down, released.
        static inline Hook<void()> StartRecording{"LessonState.StartRecording"};
        static inline Hook<void()> StopRecording{"LessonState.StopRecording"};
        // A tapped word of the prompt, by its position among the prompt's words.
        static inline Hook<void(int word)> FocusWord{"LessonState.FocusWord"};
    };
    struct CustomInput {
        static inline Hook<void()> SelectInputAutomatically{"CustomInputState.SelectInputAutomatically"};
        static inline Hook<void()> SubmitCustomPrompt{"CustomInputState.SubmitCustomPrompt"};
        static inline Hook<void()> InputAbort{"CustomInputState.InputAbort"};
    };
    struct ElicitedImitation {
        static inline Hook<void()> Start{"ElicitedImitationState.Start"};
        static inline Hook<void()> StartRecording{"ElicitedImitationState.StartRecording"};
        static inline Hook<void()> StopRecording{"ElicitedImitationState.StopRecording"};
        static inline Hook<void()> Accept{"ElicitedImitationState.Accept"};
        static inline Hook<void()> Abort{"ElicitedImitationState.Abort"};
    };
    struct Intro {
        static inline Hook<void()> Accept{"IntroState.Accept"};
        static inline Hook<void()> StartRecording{"IntroState.StartRecording"};
        static inline Hook<void()> StopRecording{"IntroState.StopRecording"};
        static inline Hook<void()> Skip{"IntroState.Skip"};
    };
    struct Tutorial {
        static inline Hook<void()> FinishCustomTutorial{"Tutorial.FinishCustomTutorial"};
        static inline Hook<void()> OpeningStats{"Tutorial.OpeningStats"};
        static inline Hook<void()> ConfirmStatsFlowShown{"Tutorial.ConfirmStatsFlowShown"};
        static inline Hook<void()> OpeningCustom{"Tutorial.OpeningCustom"};
        static inline Hook<void()> OpeningSettings{"Tutorial.OpeningSettings"};
        static inline Hook<void()> SeenStatsProgress{"Tutorial.SeenStatsProgress"};
        static inline Hook<void()> SeenStatsTips{"Tutorial.SeenStatsTips"};
        static inline Hook<void()> SeenStatsVoicePrint{"Tutorial.SeenStatsVoicePrint"};
    };
    struct Translation {
        static inline Hook<void()> Translate{"LessonTranslation.Translate"};
    };
    struct Analytics {
        // The screen or overlay now shown ("runtime.screen", "runtime.overlay").
        static inline Hook<void()> ReportScreen{"Analytics.ReportScreen"};
        static inline Hook<void()> ReportOverlay{"Analytics.ReportOverlay"};
    };
    struct Localization {
        static inline Hook<void(const std::string& code)> SetLanguage{"Localization.SetLanguage"};
    };
};

} // namespace MERAK::LQ
