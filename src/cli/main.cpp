#include <CLI/CLI.hpp>

#include "cli/common_options.h"
#include "cli/voice_eval_command.h"
#include "cli/voice_server_command.h"
#include "cli/console_command.h"
#include "cli/content_command.h"
#include "cli/data_command.h"
#include "cli/install_desktop_entry_command.h"
#include "cli/next_command.h"
#include "cli/open_link_command.h"
#include "cli/practise_command.h"
#include "cli/screenshot_command.h"
#include "cli/session_command.h"
#include "cli/stats_command.h"
#include "engine/log.h"

namespace tavimo::cli {
namespace {

// Each subcommand lives in its own file and registers itself here.
const SubcommandAdder kSubcommands[] = {
    AddConsoleCommand,
    AddContentCommand,
    AddDataCommand,
    AddInstallDesktopEntryCommand,
    AddNextCommand,
    AddOpenLinkCommand,
    AddPractiseCommand,
    AddScreenshotCommand,
    AddSessionCommand,
    AddStatsCommand,
    AddVoiceServerCommand,
    AddVoiceEvalCommand,
};

}  // namespace
}  // namespace tavimo::cli

int main(int argc, char** argv) {
    using namespace tavimo::cli;
    CLI::App app{"Tavimo trains your English pronunciation and accent."};
    app.require_subcommand(0, 1);
    app.fallthrough();
    CommonOptions common;
    app.add_option("--data-dir", common.data_dir, "folder of the learner's data");
    app.add_option("--assets", common.assets, "folder of the shipped assets");
    app.add_option("--env", common.env_overrides, "KEY=VALUE overriding an environment-file entry");
    app.add_flag("--verbose", common.verbose, "show every log line on standard error");
    int exit_code = 0;
    for (SubcommandAdder add : kSubcommands) add(app, common, exit_code);
    app.parse_complete_callback([&] {
        tavimo::engine::SetStderrThreshold(common.verbose ? tavimo::engine::LogType::Log
                                                          : tavimo::engine::LogType::Warning);
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }
    if (app.get_subcommands().empty()) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    }
    return exit_code;
}
