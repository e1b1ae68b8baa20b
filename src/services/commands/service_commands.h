#pragma once

#include <string>
#include <vector>

#include "shells/shell_command.h"

namespace MERAK::LQ::Commands {

// sign_in: signs in with the sign-in panel's user name and password.
class SignIn : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// sign_out: forgets the sign-in and opens the site's logout page.
class SignOut : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// show_sign_in: starts the web sign-in on the site's login page, or opens the sign-in panel when no
// site address is configured.
class ShowSignIn : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// report_content (QA): reports the current prompt as faulty; its id is the last "."-separated piece
// of "runtime.lesson.prompt".
class ReportContent : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// show_qa ENABLED: opens or closes the QA panel.
class ShowQA : public Common::Shells::ShellCommand {
public:
    struct Args {
        bool enabled = false;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// disable_qa: leaves the QA mode for the rest of the run.
class DisableQA : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// try_qa_unlock: checks the typed unlock code, then hides the unlock input.
class TryQAUnlock : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// hide_qa_unlock: hides the unlock input.
class HideQAUnlock : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// change_qa_page PAGE: shows another QA page.
class ChangeQAPage : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string page;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

} // namespace MERAK::LQ::Commands
