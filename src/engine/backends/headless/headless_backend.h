#pragma once

#include <chrono>

#include "engine/platform_backend.h"

namespace tavimo::engine {

// The backend of command-line runs and tests: no window, no input, nothing drawn. Frames are paced
// to the loop's target frame rate in real time, or run back to back when unpaced (a file fed faster
// than real time). The engine clock is the loop's own and is not touched here.
class HeadlessBackend : public PlatformBackend {
public:
    void SetPaced(bool paced) { paced_ = paced; }
    bool Paced() const { return paced_; }

    // SIGINT and SIGTERM then ask the loop to quit (so quit callbacks save) instead of killing the
    // process. Meant for the command-line program; tests do not call it.
    static void QuitOnTerminationSignals();

    void PollEvents(FrameLoop& loop) override;
    void Present(FrameLoop&) override {}
    void WaitForNextFrame(FrameLoop& loop) override;

private:
    bool paced_ = true;
    std::chrono::steady_clock::time_point next_frame_{};
};

} // namespace tavimo::engine
