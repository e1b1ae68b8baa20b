/*
 * Starts the app headless, brings it to a requested state and renders that state into a PNG. The
 * screens are built before the names are checked, because the check reads the states from the
 * built tree. The script runs next, then the requested screen and overlay are set, then the
 * animations settle and the canvas is drawn. A bad size, name or script path ends the run before a
 * picture is written.
 */
#include "cli/screenshot_command.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>

#include <CLI/CLI.hpp>

#include "app/console.h"
#include "cli/app_options.h"
#include "cli/screen_choice.h"
#include "cli/screen_size.h"
#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/log.h"
#include "engine/scene/component_registry.h"
#include "model/globals.h"
#include "views/app_screens.h"

namespace tavimo::cli {
namespace {

// An empty screen, overlay or script means that the option was not given, and its step is skipped.
struct ScreenshotArgs {
    std::string screen;
    std::string overlay;
    std::string size = "720x1280";
    std::string script;
    std::string out;
};

// Frames that let the screens start and their animations play out (paced: about a second).
constexpr long kSettleFrames = 60;

int RunScreenshot(const CommonOptions& common, const ScreenshotArgs& args) {
    int width = 0, height = 0;
    if (!ParseScreenSize(args.size, width, height)) {
        std::cerr << "screenshot: --size must be WIDTHxHEIGHT in pixels (1 to 8192), not " << args.size
                  << "\n";
        return 1;
    }
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    options.pacedFrames = false;
    MERAK::LQ::HeadlessApp app(options);
    if (!app.Start()) {
        std::cerr << "screenshot: start-up failed (see the errors above)\n";
        return 1;
    }
    engine::ui::UiRoot& root =
        MERAK::LQ::views::BuildAppScreens(engine::ObjectTree::Instance(), width, height);
    // Both names are checked before the script runs, so a misspelt one costs no script actions and
    // writes no file.
    for (const auto& [asked, variable, kind] : {std::tuple{args.screen, "runtime.screen", "screen"},
                                                {args.overlay, "runtime.overlay", "overlay"}}) {
        if (asked.empty()) continue;
        if (const std::string unknown = UnknownState(root, variable, asked, kind); !unknown.empty()) {
            std::cerr << "screenshot: " << unknown << "\n";
            return 1;
        }
    }
    app.RunFrames(3);
    bool ok = true;
    if (!args.script.empty()) {
        std::ifstream script(args.script);
        if (!script) {
            std::cerr << "screenshot: cannot read the script " << args.script << "\n";
            return 1;
        }
        MERAK::LQ::Console console(app, std::cout);
        std::string line;
        int number = 0;
        // RunLine stands before ok in the expression, so a failed line doesn't keep later lines
        // from running; it only turns the exit code to 1.
        while (!app.Quitted() && std::getline(script, line))
            ok = console.RunLine(line, ++number) && ok;
    }
    // These are set after the script, so the options win over a screen or overlay that the script
    // left behind.
    auto& globals = MERAK::Common::Model::Globals::Instance();
    if (!args.screen.empty()) globals.Set("runtime.screen", args.screen);
    if (!args.overlay.empty()) globals.Set("runtime.overlay", args.overlay);
    // Start-up and the script ran unpaced; the settling frames need pacing to last long enough for
    // the animations.
    app.SetPacedFrames(true);
    app.RunFrames(kSettleFrames);
    engine::OffscreenCanvas canvas(width, height);
    canvas.Render(root);
    canvas.SavePng(args.out);
    app.Quit();
    return ok ? 0 : 1;
}

} // namespace

void AddScreenshotCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    // The callback runs during parsing, after this function has returned, so it shares ownership
    // of the args. common and exit_code are held by reference and must outlive the parse.
    auto args = std::make_shared<ScreenshotArgs>();
    CLI::App* command =
        app.add_subcommand("screenshot", "draw the current screen into a PNG, without a display");
    command->add_option("--screen", args->screen,
                        "the screen to show (a value of runtime.screen, e.g. STATS)");
    command->add_option("--overlay", args->overlay,
                        "the overlay to show (a value of runtime.overlay, e.g. WORD)");
    command->add_option("--size", args->size, "picture size in pixels, WIDTHxHEIGHT (default 720x1280)");
    command->add_option("--script", args->script, "console lines to run first (see `tavimo console`)");
    command->add_option("OUT", args->out, "the PNG file to write")->required();
    command->callback([&common, &exit_code, args] {
        try {
            exit_code = RunScreenshot(common, *args);
        } catch (const std::exception& failure) {
            std::cerr << "screenshot: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

} // namespace tavimo::cli
