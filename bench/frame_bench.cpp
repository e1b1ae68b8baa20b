// The window's frame cost with SDL's software renderer: one frame of the adaptive lesson with a scored
// phrase on screen (its words in their rating colours) drawn in full, next to a frame of the same
// still screen that the change check lets the window skip; and the processor time of one paced second
// on that still screen, with and without the change check, and with the screen's background film
// playing (the change check then lets through the frames in which the film moves on). The still
// screen holds its background film, as the learner's setting does.
// Needs a display: run it under Xvfb, e.g.
//   xvfb-run -s "-screen 0 1280x1400x24" build/bench/frame_bench
// (SDL_AUDIODRIVER=dummy keeps it off the sound card).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/console.h"
#include "app/headless_app.h"
#include "engine/backends/sdl/sdl_window_backend.h"
#include "engine/folders.h"
#include "engine/object_tree.h"
#include "model/float_array.h"
#include "model/globals.h"
#include "ratio_reporter.h"
#include "views/app_screens.h"

namespace {

namespace fs = std::filesystem;

struct WindowedApp {
    tavimo::engine::SdlWindowBackend backend;
    std::unique_ptr<MERAK::LQ::HeadlessApp> app;
};

WindowedApp* windowed = nullptr;

void HoldBackgroundFilm(bool held) {
    MERAK::Common::Model::Globals::Instance().Set("persist.settings.disable_live_backgrounds", held);
}

// One app for the whole run: start-up happens once per process.
WindowedApp& App() {
    if (windowed == nullptr)
        windowed = [] {
            auto* made = new WindowedApp;
            MERAK::LQ::AppOptions options;
            options.assets = tavimo::engine::ResolveAssetsFolder(std::nullopt);
            options.dataFolder =
                fs::temp_directory_path() / ("tavimo-frame-bench-" + std::to_string(::getpid()));
            made->app = std::make_unique<MERAK::LQ::HeadlessApp>(options, &made->backend);
            if (!made->app->Start()) {
                std::fprintf(stderr, "frame_bench: start-up failed\n");
                std::exit(1);
            }
            tavimo::engine::WindowOptions window;
            window.width = 450;
            window.height = 800;
            window.softwareRenderer = true;
            made->backend.Open(window);
            int width = 0, height = 0;
            made->backend.PixelSize(width, height);
            MERAK::LQ::views::BuildAppScreens(tavimo::engine::ObjectTree::Instance(), width, height);
            // The lesson's first phrase, scored as a learner's recording would be: every kind of word colour.
            MERAK::LQ::Console console(*made->app, std::cerr);
            if (!console.RunLine("disable_autoplay true", 1) || !console.RunLine("adaptive", 2)) std::exit(1);
            std::vector<float> ratings;
            for (int word = 0; word < 20; ++word)
                ratings.push_back(word % 3 == 0 ? 1.0f : word % 3 == 1 ? 0.5f : 0.0f);
            MERAK::Common::Model::Globals::Instance().Set(
                "runtime.adaptive.results.ratings",
                std::make_shared<MERAK::Common::Model::FloatArray>(ratings));
            HoldBackgroundFilm(true);
            // Animations play out before anything is measured.
            made->app->RunFrames(120);
            return made;
        }();
    return *windowed;
}

// Quitting stops the app's threads (the embedded servers) before the process ends.
void Quit() {
    if (windowed == nullptr) return;
    windowed->app->Quit();
    windowed->app.reset();
    delete windowed;
    windowed = nullptr;
}

double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One frame, unpaced: the loop's work and what the window draws of it.
void Frame(benchmark::State& state, bool alwaysRedraw) {
    WindowedApp& windowed = App();
    windowed.backend.SetAlwaysRedraw(alwaysRedraw);
    tavimo::engine::FrameLoop& loop = windowed.app->Loop();
    const long drawn = windowed.backend.FramesDrawn();
    for (auto _ : state)
        loop.RunFrame();
    state.counters["drawn"] = double(windowed.backend.FramesDrawn() - drawn) / double(state.iterations());
    windowed.backend.SetAlwaysRedraw(false);
}

void StillFrameWithChangeCheck(benchmark::State& state) {
    Frame(state, false);
}
void FrameDrawnInFull(benchmark::State& state) {
    Frame(state, true);
}

// A second of frames paced at 60 a second; the time reported is the processor time it took, so
// 0.1 s is a tenth of one core.
void PacedSecond(benchmark::State& state, bool alwaysRedraw) {
    WindowedApp& windowed = App();
    windowed.backend.SetAlwaysRedraw(alwaysRedraw);
    for (auto _ : state) {
        const double start = ProcessSeconds();
        windowed.app->RunFrames(60);
        state.SetIterationTime(ProcessSeconds() - start);
    }
    windowed.backend.SetAlwaysRedraw(false);
}

void IdleSecondWithChangeCheck(benchmark::State& state) {
    PacedSecond(state, false);
}
void IdleSecondDrawnInFull(benchmark::State& state) {
    PacedSecond(state, true);
}
void SecondWithBackgroundFilm(benchmark::State& state) {
    HoldBackgroundFilm(false);
    PacedSecond(state, false);
    HoldBackgroundFilm(true);
}

BENCHMARK(StillFrameWithChangeCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameDrawnInFull)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleSecondWithChangeCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(IdleSecondDrawnInFull)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(SecondWithBackgroundFilm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::fprintf(stderr, "frame_bench: skipped, no display (run it under xvfb-run)\n");
        return 0;
    }
    const int status = tavimo::bench::RunWithRatios(
        argc, argv,
        {{"StillFrameWithChangeCheck", "FrameDrawnInFull", "goal: a full frame under 16.7 ms"},
         {"IdleSecondWithChangeCheck/iterations:3/manual_time",
          "IdleSecondDrawnInFull/iterations:3/manual_time", "goal: under 100 ms of processor time a second"},
         {"SecondWithBackgroundFilm/iterations:3/manual_time",
          "IdleSecondDrawnInFull/iterations:3/manual_time",
          "goal: the film costs far less than drawing every frame"}});
    Quit();
    return status;
}
