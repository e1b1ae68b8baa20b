#pragma once

#include <string>
#include <vector>

#include "app/commands/command_templates.h"
#include "app/hooks.h"

// The commands that drive the lessons: adaptive practice, teach, prompt and custom input, the intro
// and the elicited-imitation exercise, and the statistics tutorial.
namespace MERAK::LQ::Commands {

using AdaptiveComplete = HookCommand<Hooks::Adaptive::PromptComplete>;
using AdaptiveAcceptTeach = HookCommand<Hooks::TeachLesson::AcceptTeach>;
using TeachComplete = HookCommand<Hooks::TeachLesson::PromptComplete>;
using PromptComplete = HookCommand<Hooks::Lesson::PromptComplete>;
using PromptAbort = HookCommand<Hooks::Lesson::PromptAbort>;
using WordComplete = HookCommand<Hooks::Lesson::WordComplete>;
using WordAbort = HookCommand<Hooks::Lesson::WordAbort>;
using StopPrompt = HookCommand<Hooks::Lesson::StopPompt>;
using StopPlayback = HookCommand<Hooks::Lesson::StopPlayback>;
using DemoCustomInput = HookCommand<Hooks::Lesson::ShowInputDemo>;
using CustomPrompt = HookCommand<Hooks::CustomInput::SubmitCustomPrompt>;
using CustomInputAbort = HookCommand<Hooks::CustomInput::InputAbort>;
using EIStartRecoding = HookCommand<Hooks::ElicitedImitation::StartRecording>;
using EIStopRecoding = HookCommand<Hooks::ElicitedImitation::StopRecording>;
using EIAccept = HookCommand<Hooks::ElicitedImitation::Accept>;
using EIQuit = HookCommand<Hooks::ElicitedImitation::Abort>;
using IntroAccept = HookCommand<Hooks::Intro::Accept>;
using IntroStartRecoding = HookCommand<Hooks::Intro::StartRecording>;
using IntroStopRecoding = HookCommand<Hooks::Intro::StopRecording>;
using SkipIntro = HookCommand<Hooks::Intro::Skip>;
using SeenStatsProgress = HookCommand<Hooks::Tutorial::SeenStatsProgress>;
using SeenStatsTips = HookCommand<Hooks::Tutorial::SeenStatsTips>;
using SeenStatsVoicePrint = HookCommand<Hooks::Tutorial::SeenStatsVoicePrint>;

// replay_teach: plays the model audio of the teach lesson's current prompt.
class ReplayTeach : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// replay_prompt: plays the model audio of the prompt lesson's current prompt.
class ReplayPrompt : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// playback_recording VARIABLE: plays the learner's recording held in VARIABLE (an audio container).
class PlaybackRecording : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string variable;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

} // namespace MERAK::LQ::Commands
