#include "app/commands/qa_commands.h"

#include "app/env.h"
#include "engine/log.h"
#include "model/globals.h"

namespace MERAK::LQ::Commands {
namespace {

using Common::Model::Globals;
using Common::Shells::Arg;
using Common::Shells::ShellArg;

} // namespace

void ReportContent::Exec(const std::vector<std::string>& args) {
    const std::string prompt = Globals::Instance().Get<std::string>(Common::Model::Vars::Lesson::PROMPT);
    const std::size_t dot = prompt.rfind('.');
    RunStep(args.at(0), Hooks::QA::ReportContent, dot == std::string::npos ? prompt : prompt.substr(dot + 1));
}

void TryQAUnlock::Exec(const std::vector<std::string>& args) {
    RunStep(args.at(0), Hooks::QA::TryQAUnlock);
    RunStep(args.at(0), Hooks::QA::HideQAUnlock);
}

void DisableQA::Exec(const std::vector<std::string>&) {
    Globals::Instance().Set(Env::QA, false);
}

std::vector<ShellArg<ChangeQAPage::Args>> ChangeQAPage::Args::ShellArgs() {
    return {Arg(&Args::page, "page", 0)};
}

void ChangeQAPage::Exec(const std::vector<std::string>& args) {
    Globals::Instance().Set(Common::Model::Vars::QA::PAGE, ArgParse<Args>(args).page);
}

std::vector<ShellArg<SortAccents::Args>> SortAccents::Args::ShellArgs() {
    std::vector<Common::Shells::EnumMember> members;
    for (const auto& member : DescribeEnum(QAAccentsView::SortOrder{}).Members())
        members.push_back({member.name, member.number});
    return {Common::Shells::EnumArg(&Args::order, "order", 0, "SortOrder", members)};
}

void SortAccents::Exec(const std::vector<std::string>& args) {
    Globals::Instance().Set(Common::Model::Vars::QA::ACCENTS_SORT_ORDER, ArgParse<Args>(args).order);
}

void AuthoringTool::Exec(const std::vector<std::string>& args) {
    tavimo::engine::Log("SHELL: " + args.at(0) + " is an authoring tool and does nothing in the app");
}

} // namespace MERAK::LQ::Commands
