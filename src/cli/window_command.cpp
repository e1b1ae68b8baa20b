/*
 * Opens the app in an SDL window and runs it until it quits, turning failures into messages on
 * standard error and an exit status. RunWindow prepares the sound devices before the app starts,
 * opens the window after start-up and builds the screens at its pixel size. The requested screen
 * and the script come last, just before the main loop takes over.
 */
#include "cli/window_command.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/console.h"
#include "app/headless_app.h"
#include "cli/app_options.h"
#include "cli/exit_status.h"
#include "cli/screen_choice.h"
#include "cli/screen_size.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/microphone.h"
#include "engine/audio/sdl_capture.h"
#include "engine/backends/sdl/sdl_window_backend.h"
#include "engine/log.h"
#include "engine/object_tree.h"
#include "model/globals.h"
#include "model/vars.h"
#include "views/app_screens.h"

namespace tavimo::cli {

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with DISPLAY empty and WAYLAND_DISPLAY holding a
        // name, the second pass of the loop returns true.
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

namespace {

// What the learner must know about the sound devices, or empty when both work.
std::string AudioNotice() {
    std::string notice;
    if (!engine::audio::AudioOutput::Instance().HasDevice()) notice = "No sound output: sounds stay silent.";
    if (engine::audio::Microphone::Instance().Ring() == nullptr) {
        // The separator is added only after an output notice, so a microphone notice on its own
        // does not begin with a space.
        notice += notice.empty() ? "" : " ";
        notice += "No microphone (" + engine::audio::Microphone::Instance().LastError() +
                  "): recording is off; everything else works.";
    }
    return notice;
}

// Runs the console lines of `file` in the open window; false when it cannot be read or a line failed
// (each failure is reported with its line number).
bool RunScript(MERAK::LQ::HeadlessApp& app, const std::string& file) {
    std::ifstream script(file);
    if (!script) {
        std::cerr << "tavimo: cannot read the script " << file << "\n";
        return false;
    }
    MERAK::LQ::Console console(app, std::cout);
    bool ok = true;
    std::string line;
    int number = 0;
    while (!app.Quitted() && std::getline(script, line)) {
        // RunLine stands left of && so that lines after a failed one still run, while `ok` stays
        // false once a line has failed.
        ok = console.RunLine(line, ++number) && ok;
        std::cout.flush();
    }
    return ok;
}

} // namespace

int RunWindow(const CommonOptions& common, const WindowArgs& args) {
    engine::WindowOptions window;
    if (!args.size.empty() && !ParseScreenSize(args.size, window.width, window.height)) {
        std::cerr << "tavimo: --size must be WIDTHxHEIGHT in points (1 to 8192), not " << args.size << "\n";
        return kExitUsage;
    }
    try {
        engine::SdlWindowBackend backend;
        // The microphone starts with the audio services at start-up, and players are made there too.
        engine::audio::Microphone::Instance().SetBackend(std::make_unique<engine::audio::SdlCapture>());
        std::string no_output;
        if (!engine::audio::AudioOutput::Instance().OpenDevice(no_output))
            engine::LogWarning("Audio: " + no_output + "; sounds stay silent");
        // The app gets the address of `backend`, which is declared first and is therefore
        // destroyed after the app.
        MERAK::LQ::HeadlessApp app(MakeAppOptions(common), &backend);
        if (!app.Start()) {
            std::cerr << "tavimo: start-up failed (see the errors above)\n";
            return kExitFailed;
        }
        backend.Open(window);
        // Asked only after Start, because the microphone's ring and last error have their meaning
        // once the audio services have started it.
        std::string notice = AudioNotice();
        if (!notice.empty()) backend.SetNotice(notice);
        // Set even when the notice is empty, which tells readers of the variable that both devices
        // work.
        MERAK::Common::Model::Globals::Instance().Set(MERAK::Common::Model::Vars::Audio::DEVICE_NOTICE,
                                                      notice);
        int width = 0, height = 0;
        backend.PixelSize(width, height);
        const engine::ui::UiRoot& root =
            MERAK::LQ::views::BuildAppScreens(engine::ObjectTree::Instance(), width, height);
        if (!args.screen.empty()) {
            // The name is checked against the built screens, so this has to follow
            // BuildAppScreens; an unknown one ends the command before a frame runs.
            const std::string unknown = UnknownState(root, "runtime.screen", args.screen, "screen");
            if (!unknown.empty()) {
                std::cerr << "tavimo: " << unknown << "\n";
                return kExitUsage;
            }
        }
        // The learner's state picks its screen in the first frames; the one asked for comes after.
        app.RunFrames(3);
        if (!args.screen.empty())
            MERAK::Common::Model::Globals::Instance().Set("runtime.screen", args.screen);
        // No script counts as success. A failed script does not close the window: its result waits
        // until Run returns and then decides the status.
        const bool script_ok = args.script.empty() || RunScript(app, args.script);
        app.Run();
        return script_ok ? kExitOk : kExitFailed;
    } catch (const std::exception& failure) {
        std::cerr << "tavimo: " << failure.what() << "\n";
        return kExitFailed;
    }
}

} // namespace tavimo::cli
