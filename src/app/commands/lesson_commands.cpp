/*
 * Replays a prompt's model audio or the learner's own recording. Both replay commands share
 * ReplayCurrent and differ only in the lesson they ask for the current prompt; playback finds its
 * recording through a variable named on the command line.
 */
#include "app/commands/lesson_commands.h"

#include <memory>
#include <stdexcept>

#include "model/globals.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"
#include "voice/audio_clip_container.h"

namespace MERAK::LQ::Commands {
namespace {

using Common::Shells::Arg;
using Common::Shells::ShellArg;

template <class ProviderHook>
void ReplayCurrent(const std::string& command, const ProviderHook& currentProvider) {
    // Both steps go through RunStep, so one that is not installed yet fails with the typed
    // command's name in the message.
    Hooks::Provider provider = RunStep(command, currentProvider);
    // An installed step may still return no provider, and this check keeps the call below from
    // using an empty one.
    if (!provider) throw std::runtime_error(command + ": there is no current prompt");
    RunStep(command, Hooks::Lesson::Play, provider->Get<std::string>(Common::Model::Vars::Prompt::ID));
}

} // namespace

void ReplayTeach::Exec(const std::vector<std::string>& args) {
    ReplayCurrent(args.at(0), Hooks::TeachLesson::CurrentProvider);
}

void ReplayPrompt::Exec(const std::vector<std::string>& args) {
    ReplayCurrent(args.at(0), Hooks::Lesson::CurrentProvider);
}

std::vector<ShellArg<PlaybackRecording::Args>> PlaybackRecording::Args::ShellArgs() {
    return {Arg(&Args::variable, "variable", 0)};
}

void PlaybackRecording::Exec(const std::vector<std::string>& args) {
    const Args parsed = ArgParse<Args>(args);
    auto container =
        Common::Model::Globals::Instance().Get<std::shared_ptr<AudioClipContainer>>(parsed.variable);
    PromptAudioController::PlayRecording(*container);
}

} // namespace MERAK::LQ::Commands
