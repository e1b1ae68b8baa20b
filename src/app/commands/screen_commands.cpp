/*
 * Turns typed commands into screen changes, mostly by parsing one argument and handing it to
 * Controller. The two lesson commands set the screen variable themselves and start the lesson
 * through StartLesson, which lets the screen change even if the lesson's start step is not
 * installed.
 */
#include "app/commands/screen_commands.h"

#include "app/hooks.h"
#include "app/states.h"
#include "engine/log.h"
#include "model/globals.h"
#include "voice/microphone_choice.h"

namespace MERAK::LQ::Commands {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using Common::Shells::Arg;
using Common::Shells::ShellArg;

// A lesson start whose part is not built yet is said in the log; the screen still changes.
template <class HookType> void StartLesson(const std::string& command, const HookType& start) {
    // Only HookMissing is caught here. Another exception leaves the command, which in Adaptive
    // means that the screen stays as it was.
    try {
        start();
    } catch (const HookMissing& missing) {
        tavimo::engine::LogWarning(command + ": " + missing.what());
    }
}

} // namespace

void Adaptive::Exec(const std::vector<std::string>& args) {
    StartLesson(args.at(0), Hooks::Adaptive::Start);
    Globals::Instance().Set(Vars::SCREEN, States::Screens::ADAPTIVE);
}

void Assessment::Exec(const std::vector<std::string>& args) {
    // Here the screen changes before the start, the reverse of Adaptive, so it has already changed
    // if the start throws.
    Globals::Instance().Set(Vars::SCREEN, States::Screens::ELICITED_IMITATION);
    StartLesson(args.at(0), Hooks::ElicitedImitation::Start);
}

std::vector<ShellArg<ShowTip::Args>> ShowTip::Args::ShellArgs() {
    return {Arg(&Args::tip, "tip", 0)};
}

void ShowTip::Exec(const std::vector<std::string>& args) {
    // The first argument is the command's own name, so a size of 1 means that no tip was typed and
    // the current one is used.
    if (args.size() <= 1) {
        Controller::OpenTeach(Globals::Instance().Get<std::string>(Vars::Adaptive::TIP));
        return;
    }
    Controller::OpenTeach(ArgParse<Args>(args).tip);
}

void ShowCustomDemoPhrase::Exec(const std::vector<std::string>&) {
    Controller::ShowCustom(Globals::Instance().Get<std::string>("sheet.configs.custom_input_demo"));
}

std::vector<ShellArg<LanguageSelect::Args>> LanguageSelect::Args::ShellArgs() {
    return {Arg(&Args::lang, "lang", 0)};
}

void LanguageSelect::Exec(const std::vector<std::string>& args) {
    Controller::SelectLanguage(ArgParse<Args>(args).lang);
}

void SelectLanguageMenu::Exec(const std::vector<std::string>&) {
    Controller::OpenLanguageMenu();
}

std::vector<ShellArg<ShowSettings::Args>> ShowSettings::Args::ShellArgs() {
    return {Arg(&Args::enabled, "enabled", 0)};
}

void ShowSettings::Exec(const std::vector<std::string>& args) {
    Controller::ShowSettings(ArgParse<Args>(args).enabled);
}

void NextMicrophone::Exec(const std::vector<std::string>&) {
    MicrophoneChoice::Next(tavimo::engine::audio::Microphone::Instance());
}

} // namespace MERAK::LQ::Commands
