#pragma once

#include <string>
#include <vector>

#include "app/commands/command_templates.h"
#include "app/controller.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"

// The commands that move between screens and open or close panels and settings.
namespace MERAK::LQ::Commands {

using ExitTeach = ControllerCommand<&Controller::CloseTeach>;
using HideTip = ControllerCommand<&Controller::CloseTeach>;
using WelcomeAccept = ControllerCommand<&Controller::OnIntroComplete>;
using OpenStats = ControllerCommand<&Controller::OpenStats>;
using CloseStats = ControllerCommand<&Controller::CloseStats>;
using OpenTranslation = ControllerCommand<&Controller::OpenLessonTranslation>;
using CloseTranslation = ControllerCommand<&Controller::CloseLessonTranslation>;
using CloseLevelUp = ControllerCommand<&Controller::CloseLeveUp>;
using OpenIndustry = ControllerCommand<&Controller::OpenCategories>;
using CloseIndustry = ControllerCommand<&Controller::CloseCategories>;
using GoToAccountPage = ControllerCommand<&Controller::OpenAccount>;
using CloseAccountPage = ControllerCommand<&Controller::CloseAccount>;
using HideSignIn = ControllerCommand<&Controller::CloseSignIn>;
using CustomInput = ControllerCommand<&Controller::OpenCustomInput>;

// adaptive: starts adaptive practice, then shows its screen.
class Adaptive : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// assessment: shows the elicited-imitation screen, then starts the exercise.
class Assessment : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// show_tip [TIP]: opens the teach lesson of TIP, or of the tip held in "runtime.adaptive.tip".
class ShowTip : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string tip;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// next_microphone: the settings' recording device moves on to the next one the system lists.
class NextMicrophone : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// show_custom_demo_phrase: practises the demonstration phrase "sheet.configs.custom_input_demo".
class ShowCustomDemoPhrase : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// select_language LANG: the learner's language, then back to the intro or the account page.
class LanguageSelect : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string lang;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// open_language_menu: the language menu. It declares a language argument but never reads it.
class SelectLanguageMenu : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string lang;
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// show_settings ENABLED: opens or closes the settings menu.
class ShowSettings : public Common::Shells::ShellCommand {
public:
    struct Args {
        bool enabled = false;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

class ShowTasks : public SetBoolCommand {
public:
    ShowTasks() : SetBoolCommand(Common::Model::Vars::SHOW_TASKS) {}
};
// show_reset_confirm ENABLED: asks before `reset` erases everything, so that no single tap does.
class ShowResetConfirm : public SetBoolCommand {
public:
    ShowResetConfirm() : SetBoolCommand(Common::Model::Vars::SHOW_RESET_CONFIRM) {}
};
class EnableMarkers : public SetBoolCommand {
public:
    EnableMarkers() : SetBoolCommand(Common::Model::Persist::MARKERS) {}
};
class DisableAutoplay : public SetBoolCommand {
public:
    DisableAutoplay() : SetBoolCommand(Common::Model::Persist::DISABLE_AUTOPLAY) {}
};
class DisableLiveBackgrounds : public SetBoolCommand {
public:
    DisableLiveBackgrounds() : SetBoolCommand(Common::Model::Persist::DISABLE_LIVE_BACKGROUNDS) {}
};

} // namespace MERAK::LQ::Commands
