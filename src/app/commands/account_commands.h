#pragma once

#include <string>
#include <vector>

#include "app/commands/command_templates.h"
#include "app/hooks.h"

// The commands of the account page: the account service's web pages and erasing progress (the
// sign-in commands belong to the account service).
namespace MERAK::LQ::Commands {

// create_account: the site's registration page ("env.site_action_url" with action=register).
class CreateAccount : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// manage_account: the site's account page ("env.site_action_url" with action=manage).
class ManageAccount : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

// forgot_password, show_privacy_policy, show_tos: the page whose address a setting holds.
class OpenSettingAddress : public Common::Shells::ShellCommand {
protected:
    explicit OpenSettingAddress(const char* key) : key_(key) {}
    void Exec(const std::vector<std::string>& args) override;

private:
    const char* key_;
};
class ForgotPassword : public OpenSettingAddress {
public:
    ForgotPassword();
};
class ShowPrivacyPolicy : public OpenSettingAddress {
public:
    ShowPrivacyPolicy();
};
class ShowTOS : public OpenSettingAddress {
public:
    ShowTOS();
};

// reset: erases all progress (persisted settings, voice print, phrase history and lesson cache,
// accent statistics, the device preference store) and quits.
class Reset : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

} // namespace MERAK::LQ::Commands
