#pragma once

#include "engine/clock.h"
#include "engine/http_client.h"
#include "engine/object_tree.h"
#include "engine/platform_backend.h"
#include "engine/task.h"

namespace tavimo::engine {

// The main loop. Each frame, in order: platform events and HTTP progress (completions run here);
// the clock is read; components start and take their per-frame step; their late step; their
// after-frame step; tasks whose wait is over resume; the backend presents the frame; what was
// destroyed is released. Main thread only.
class FrameLoop {
public:
    // The tree, clock and backend must outlive the loop. Without a backend, frames are neither
    // presented nor paced and no platform events arrive.
    FrameLoop(ObjectTree& tree, const Clock& clock, PlatformBackend* backend = nullptr);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;
    ~FrameLoop();

    // The most recently constructed loop still alive, or null: how components reach the loop.
    static FrameLoop* Active();

    void RunFrame();
    // Runs frames, waiting between them as the backend says, until a quit was requested.
    void Run();

    // Going to the background: every component's OnPause runs now. Coming back runs nothing.
    void Pause();
    // Quitting: the current frame (if any) completes; requests still under way then get up to
    // kClosingGrace to finish, frames running meanwhile (a voice session's closing requests go out
    // here); what is left is cancelled and every connection closed, so no server waits on an idle one;
    // then every component's OnQuit runs once and Run returns.
    void RequestQuit();
    static constexpr double kClosingGrace = 1.0; // seconds of real time
    bool QuitRequested() const { return quit_requested_; }

    // Engine time at the start of the current frame, the time since the previous frame, and the
    // number of frames begun (the first frame is 1).
    double Time() const { return time_; }
    double DeltaTime() const { return delta_; }
    long Frame() const { return frame_; }

    int TargetFrameRate() const { return target_frame_rate_; }
    void SetTargetFrameRate(int frames_per_second);

    ObjectTree& Tree() { return tree_; }
    const Clock& GetClock() const { return clock_; }
    HttpClient& Http() { return http_; }
    TaskScheduler& Tasks() { return tasks_; }

private:
    void SendQuitOnce();
    void FinishRequests();

    ObjectTree& tree_;
    const Clock& clock_;
    PlatformBackend* backend_;
    // Declared before the tasks so that tasks (which may await requests) end first.
    HttpClient http_;
    TaskScheduler tasks_;
    double time_ = 0.0;
    double delta_ = 0.0;
    long frame_ = 0;
    int target_frame_rate_ = 60;
    bool in_frame_ = false;
    bool quit_requested_ = false;
    bool quit_sent_ = false;
    bool closing_ = false;
};

} // namespace tavimo::engine
