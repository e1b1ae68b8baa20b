/*
 * Starts the headless app, feeds it console lines one at a time and reduces the outcome to an exit
 * status. Lines come from the -e options and then the script; standard input is read only when
 * neither is given. One counter and one success flag run through all of them, so numbering
 * continues from the options into the script and a single failed line makes the status 1.
 */
#include "cli/console_command.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/console.h"
#include "cli/app_options.h"
#include "engine/log.h"

namespace tavimo::cli {
namespace {

struct ConsoleArgs {
    std::vector<std::string> lines;
    std::string script;
};

int RunConsole(const CommonOptions& common, const ConsoleArgs& args) {
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    options.pacedFrames = false;
    MERAK::LQ::HeadlessApp app(options);
    if (!app.Start()) {
        std::cerr << "console: start-up failed (see the errors above)\n";
        return 1;
    }
    MERAK::LQ::Console console(app, std::cout);
    bool ok = true;
    int number = 0;
    auto run = [&](const std::string& line) {
        // RunLine stands left of && so that it runs even after an earlier failure; the other way
        // round, the first failed line would silently skip all later ones.
        ok = console.RunLine(line, ++number) && ok;
        std::cout.flush();
    };
    if (!args.lines.empty() || !args.script.empty()) {
        for (const std::string& line : args.lines) run(line);
        if (!args.script.empty()) {
            std::ifstream script(args.script);
            if (!script) {
                std::cerr << "console: cannot read the script " << args.script << "\n";
                return 1;
            }
            std::string line;
            while (!app.Quitted() && std::getline(script, line)) run(line);
        }
    } else {
        std::string line;
        while (!app.Quitted() && std::getline(std::cin, line)) run(line);
    }
    // Ending the input ends the app as quitting does, so nothing changed is lost.
    app.Quit();
    return ok ? 0 : 1;
}

}  // namespace

void AddConsoleCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto args = std::make_shared<ConsoleArgs>();
    CLI::App* console = app.add_subcommand("console", "run start-up, then console lines (testers' tool)");
    console->add_option("-e", args->lines, "a console line (repeatable)");
    console->add_option("--script", args->script, "a file of console lines");
    // The callback runs after this function has returned, so it shares ownership of the arguments,
    // while common and exit_code are held by reference and must outlive the parse.
    console->callback([&common, &exit_code, args] {
        engine::SetStderrThreshold(engine::LogType::Log);
        try {
            exit_code = RunConsole(common, *args);
        } catch (const std::exception& failure) {
            std::cerr << "console: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

}  // namespace tavimo::cli
