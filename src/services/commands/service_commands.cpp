/*
 * Shell commands for the account and the QA tools; an Exec hands its work to Account or QATools,
 * or writes one variable in Globals. ShowQA and ChangeQAPage take an argument: they describe it in
 * ShellArgs, and Exec turns the raw strings into that struct through ArgParse before using it.
 */
#include "services/commands/service_commands.h"

#include "app/env.h"
#include "model/globals.h"
#include "model/vars.h"
#include "services/account.h"
#include "services/qa_tools.h"

namespace MERAK::LQ::Commands {

using Common::Model::Globals;
using Common::Shells::Arg;
using Common::Shells::ShellArg;

void SignIn::Exec(const std::vector<std::string>&) {
    Account::SignIn();
}

void SignOut::Exec(const std::vector<std::string>&) {
    Account::SignOut();
}

void ShowSignIn::Exec(const std::vector<std::string>&) {
    Account::Login();
}

void ReportContent::Exec(const std::vector<std::string>&) {
    std::string prompt = Globals::Instance().Get<std::string>(Common::Model::Vars::Lesson::PROMPT);
    // With no "." in the prompt rfind gives npos, and npos + 1 wraps to 0, so the whole text is
    // the id; "a.b.c" gives "c".
    QATools::ReportContent(prompt.substr(prompt.rfind('.') + 1));
}

std::vector<ShellArg<ShowQA::Args>> ShowQA::Args::ShellArgs() {
    return {Arg(&Args::enabled, "enabled", 0)};
}

void ShowQA::Exec(const std::vector<std::string>& args) {
    Globals::Instance().Set(Common::Model::Vars::SHOW_QA, ArgParse<Args>(args).enabled);
}

void DisableQA::Exec(const std::vector<std::string>&) {
    Globals::Instance().Set(Env::QA, false);
}

void TryQAUnlock::Exec(const std::vector<std::string>&) {
    QATools::TryUnlock();
    QATools::ShowQAUnlockInput(false);
}

void HideQAUnlock::Exec(const std::vector<std::string>&) {
    QATools::ShowQAUnlockInput(false);
}

std::vector<ShellArg<ChangeQAPage::Args>> ChangeQAPage::Args::ShellArgs() {
    return {Arg(&Args::page, "page", 0)};
}

void ChangeQAPage::Exec(const std::vector<std::string>& args) {
    Globals::Instance().Set(QATools::PAGE, ArgParse<Args>(args).page);
}

} // namespace MERAK::LQ::Commands
