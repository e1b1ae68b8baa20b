#include "app/command_list.h"

#include "accents/commands/accent_commands.h"
#include "content/commands/industry_commands.h"
#include "services/commands/service_commands.h"

namespace MERAK::LQ::Commands {

std::vector<Common::Shells::CommandEntry> CommandList() {
    // Commands join this list as the features they drive are built.
    using Common::Shells::CommandEntry;
    return {
        CommandEntry::Of<ShowSignIn>("show_sign_in"),
        CommandEntry::Of<SignIn>("sign_in"),
        CommandEntry::Of<SignOut>("sign_out"),
        CommandEntry::Of<ReportContent>("report_content"),
        CommandEntry::Of<ShowQA>("show_qa"),
        CommandEntry::Of<DisableQA>("disable_qa"),
        CommandEntry::Of<TryQAUnlock>("try_qa_unlock"),
        CommandEntry::Of<HideQAUnlock>("hide_qa_unlock"),
        CommandEntry::Of<GiveAccent>("give_accent"),
        CommandEntry::Of<RemoveAccent>("remove_accent"),
        CommandEntry::Of<ShowDialect>("show_dialect"),
        CommandEntry::Of<ChangeQAPage>("change_qa_page"),
        CommandEntry::Of<GetCoverage>("get_coverage"),
        CommandEntry::Of<SelectIndustry>("select_industry"),
        CommandEntry::Of<ClearIndustry>("clear_industry"),
    };
}

}  // namespace MERAK::LQ::Commands
