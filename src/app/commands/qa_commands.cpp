/*
 * Stores the chosen sort order of the QA accent table in a variable and answers the authoring
 * tools' names with a log line.
 */
#include "app/commands/qa_commands.h"

#include "engine/log.h"
#include "model/globals.h"
#include "model/vars.h"

namespace MERAK::LQ::Commands {

std::vector<Common::Shells::ShellArg<SortAccents::Args>> SortAccents::Args::ShellArgs() {
    std::vector<Common::Shells::EnumMember> members;
    // The accepted names and numbers come from the enum's own description, so this code needs no
    // edit when a member is added there.
    for (const auto& member : DescribeEnum(QAAccentsView::SortOrder{}).Members())
        members.push_back({member.name, member.number});
    return {Common::Shells::EnumArg(&Args::order, "order", 0, "SortOrder", members)};
}

void SortAccents::Exec(const std::vector<std::string>& args) {
    Common::Model::Globals::Instance().Set(Common::Model::Vars::QA::ACCENTS_SORT_ORDER,
                                           ArgParse<Args>(args).order);
}

void AuthoringTool::Exec(const std::vector<std::string>& args) {
    // Many names share this class, and the first argument tells which one was typed.
    tavimo::engine::Log("SHELL: " + args.at(0) + " is an authoring tool and does nothing in the app");
}

} // namespace MERAK::LQ::Commands
