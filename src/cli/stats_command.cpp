/*
 * Starts the app without a display loop of its own here, collects the learner's statistics once,
 * optionally writes the voice print picture, and prints the statistics as text or JSON.
 * AddStatsCommand binds the options to a shared StatsArgs, and its callback passes them to
 * RunStats and stores the exit status.
 */
#include "cli/stats_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "accents/learner_statistics.h"
#include "accents/voice_print.h"
#include "accents/voice_print_picture.h"
#include "cli/app_options.h"
#include "engine/safe_file.h"

namespace tavimo::cli {
namespace {

struct StatsArgs {
    bool json = false;
    std::string png;
    int size = 512;
};

// A picture that cannot be written sets the status to 1 but does not stop the statistics from
// being printed. Errors go to standard error, which keeps them out of the JSON on standard output.
int RunStats(const CommonOptions& common, const StatsArgs& args) {
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    options.pacedFrames = false;
    MERAK::LQ::HeadlessApp app(options);
    if (!app.Start()) {
        std::cerr << "stats: start-up failed (see the errors above)\n";
        return 1;
    }
    // Collected only after a successful start and before Quit, while the app is running.
    const MERAK::LQ::LearnerStatistics statistics = MERAK::LQ::LearnerStatistics::Collect();
    int status = 0;
    if (!args.png.empty()) {
        std::string error;
        // A mistyped folder is an error, not a folder to create.
        const std::filesystem::path folder = std::filesystem::path(args.png).parent_path();
        std::error_code ec;
        // A bare name such as "print.png" has an empty parent path and is written to the current
        // folder, so only a named folder is checked.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            std::cerr << "stats: cannot write " << args.png << ": the folder " << folder.string()
                      << " does not exist\n";
            status = 1;
        } else if (!engine::WriteFileAtomically(
                       args.png,
                       MERAK::LQ::DrawVoicePrintPng(MERAK::LQ::VoicePrintPicture::Current(), args.size),
                       &error)) {
            std::cerr << "stats: cannot write " << args.png << ": " << error << "\n";
            status = 1;
        }
    }
    if (args.json) {
        std::cout << statistics.ToJson().dump(2) << "\n";
    } else {
        std::cout << statistics.ToText();
    }
    app.Quit();
    return status;
}

} // namespace

void AddStatsCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto args = std::make_shared<StatsArgs>();
    CLI::App* stats = app.add_subcommand("stats", "the learner's voice print and accent statistics");
    stats->add_flag("--json", args->json, "print JSON instead of tables");
    stats->add_option("--png", args->png,
                      "also draw the voice print into this PNG file (its folder must exist)");
    stats->add_option("--size", args->size, "the picture's width and height in pixels")
        ->check(CLI::Range(16, 4096));
    // The callback runs during parsing, after this function has returned. It shares ownership of
    // the arguments, but holds the common options and exit code by reference, so the caller must
    // keep those alive.
    stats->callback([&common, &exit_code, args] {
        try {
            exit_code = RunStats(common, *args);
        } catch (const std::exception& failure) {
            std::cerr << "stats: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

} // namespace tavimo::cli
