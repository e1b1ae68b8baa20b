#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/common_options.h"
#include "cli/console_command.h"
#include "cli/content_command.h"
#include "cli/data_command.h"
#include "cli/exit_status.h"
#include "cli/install_desktop_entry_command.h"
#include "cli/next_command.h"
#include "cli/open_link_command.h"
#include "cli/practise_command.h"
#include "cli/screenshot_command.h"
#include "cli/session_command.h"
#include "cli/stats_command.h"
#include "cli/translate_server_command.h"
#include "cli/voice_eval_command.h"
#include "cli/voice_load_command.h"
#include "cli/voice_server_command.h"
#include "cli/voice_train_command.h"
#include "cli/window_command.h"
#include "engine/log.h"
#include "voice/nearest_name.h"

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
    AddTranslateServerCommand,
    AddVoiceServerCommand,
    AddVoiceEvalCommand,
    AddVoiceLoadCommand,
    AddVoiceTrainCommand,
};

// "tavimo: unknown command "practice"; did you mean "practise"?" when the first word left over after
// the common options is close to a command's name.
bool SuggestCommand(const CLI::App& app) {
    if (!app.get_subcommands().empty()) return false;
    std::vector<std::string> names;
    for (const CLI::App* subcommand : app.get_subcommands({}))
        names.push_back(subcommand->get_name());
    for (const std::string& word : app.remaining()) {
        if (word.empty() || word.front() == '-') continue;
        std::optional<std::string> nearest = MERAK::LQ::NearestName(word, names);
        if (!nearest) return false;
        std::cerr << "tavimo: unknown command \"" << word << "\"; did you mean \"" << *nearest << "\"?\n"
                  << "Run with --help for more information.\n";
        return true;
    }
    return false;
}

// --size, --screen and --script shape the window, which a command does not open. Throws the usage
// error that names the first one given.
void WindowOptionsUnused(const CLI::App& app, const CLI::App& command) {
    for (const char* name : {"--size", "--screen", "--script"}) {
        if (app.get_option(name)->count() == 0) continue;
        const std::string verb = "\"" + command.get_name() + "\"";
        std::string reason = "shapes the window, which " + verb + " does not open";
        if (command.get_option_no_throw(name) != nullptr)
            reason += std::string("; put it after ") + verb + " for the command's own " + name;
        throw CLI::ValidationError(name, reason);
    }
}

} // namespace
} // namespace tavimo::cli

int main(int argc, char** argv) {
    using namespace tavimo::cli;
    CLI::App app{"Tavimo trains your English pronunciation and accent."};
    app.require_subcommand(0, 1);
    app.fallthrough();
    app.set_version_flag("--version", std::string("tavimo ") + TAVIMO_VERSION);
    CommonOptions common;
    app.add_option("--data-dir", common.data_dir, "folder of the learner's data");
    app.add_option("--assets", common.assets, "folder of the shipped assets");
    app.add_option("--env", common.env_overrides, "KEY=VALUE overriding an environment-file entry")
        ->check(CLI::Validator(
            [](const std::string& entry) {
                const std::size_t equals = entry.find('=');
                return equals == std::string::npos || equals == 0 ? "takes KEY=VALUE, not \"" + entry + "\""
                                                                  : std::string();
            },
            "KEY=VALUE"));
    app.add_flag("--verbose", common.verbose, "show every log line on standard error");
    WindowArgs window;
    app.add_option("--size", window.size,
                   "window size in points, WIDTHxHEIGHT (without a command; default: as last left)");
    app.add_option(
        "--screen", window.screen,
        "the screen the window opens on (a value of runtime.screen, e.g. STATS; without a command)");
    app.add_option("--script", window.script,
                   "console lines the window runs once it shows (see `tavimo console`; without a command)");
    int exit_code = kExitOk;
    for (SubcommandAdder add : kSubcommands)
        add(app, common, exit_code);
    app.parse_complete_callback([&] {
        tavimo::engine::SetStderrThreshold(common.verbose ? tavimo::engine::LogType::Log
                                                          : tavimo::engine::LogType::Warning);
        // Runs before the command does: a window option given with a command would otherwise be
        // dropped without a word, and the run would not be the one asked for.
        if (!app.get_subcommands().empty()) WindowOptionsUnused(app, *app.get_subcommands().front());
    });
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the run as a success.
        if (error.get_exit_code() == 0) return app.exit(error);
        if (!SuggestCommand(app)) app.exit(error);
        return kExitUsage;
    }
    if (app.get_subcommands().empty()) {
        if (DisplayAvailable()) return RunWindow(common, window);
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    }
    return exit_code;
}
