#include "engine/backends/headless/headless_backend.h"

#include <csignal>
#include <thread>

#include "engine/frame_loop.h"

namespace tavimo::engine {
namespace {

volatile std::sig_atomic_t termination_requested = 0;

extern "C" void OnTerminationSignal(int) {
    termination_requested = 1;
}

} // namespace

void HeadlessBackend::QuitOnTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void HeadlessBackend::PollEvents(FrameLoop& loop) {
    if (termination_requested != 0) {
        termination_requested = 0; // the quit request itself is kept by the loop
        loop.RequestQuit();
    }
}

void HeadlessBackend::WaitForNextFrame(FrameLoop& loop) {
    if (!paced_) return;
    auto now = std::chrono::steady_clock::now();
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / loop.TargetFrameRate()));
    // After a long frame the schedule restarts from now instead of racing to catch up.
    if (next_frame_ + period < now) next_frame_ = now;
    next_frame_ += period;
    std::this_thread::sleep_until(next_frame_);
}

} // namespace tavimo::engine
