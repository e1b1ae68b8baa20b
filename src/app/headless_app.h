#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/backends/headless/headless_backend.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"

namespace MERAK::LQ {

// Where a run finds its assets and the learner's data, and what overrides the environment file.
struct AppOptions {
    std::filesystem::path assets;
    std::filesystem::path dataFolder;
    std::vector<std::pair<std::string, std::string>> env; // key without "env.", value
    bool pacedFrames = true;                              // false: frames run back to back
    // The engine time; none: real time. Tests pass a manual clock (which must outlive the app).
    const tavimo::engine::Clock* clock = nullptr;
};

// The app without a window: the process's object tree and frame loop on a real clock and the
// headless backend, with the device stores in the data folder. One per process.
class HeadlessApp {
public:
    // The device preference store's and the secret store's files in the data folder.
    static constexpr const char* kPreferencesFile = "preferences";
    static constexpr const char* kSecretsFile = "secrets";

    explicit HeadlessApp(AppOptions options);
    // Quits first when nobody did, so the quit callbacks always run (saving, stopping threads).
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    // Points resources and stores at the folders and runs start-up. False when start-up failed,
    // among other reasons when the data folder cannot be created or written (nothing runs then).
    bool Start();

    tavimo::engine::FrameLoop& Loop() { return loop_; }
    const AppOptions& Options() const { return options_; }

    void RunFrames(long count);
    // Paced frames wait for real time between them (animations then play out); unpaced run back to back.
    void SetPacedFrames(bool paced) { backend_.SetPaced(paced); }
    // Going to the background runs the pause callbacks.
    void Pause();
    // Quitting runs the quit callbacks once (later calls do nothing).
    void Quit();
    bool Quitted() const { return loop_.QuitRequested(); }

private:
    AppOptions options_;
    tavimo::engine::SteadyClock clock_;
    tavimo::engine::HeadlessBackend backend_;
    tavimo::engine::FrameLoop loop_;
};

} // namespace MERAK::LQ
