#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "engine/component.h"
#include "engine/task.h"

namespace tavimo::engine {

// A component that hands the engine's calls on to plain functions: code that is not a component (a
// frame-callback hub) registers functions for every frame, after every frame, going to the background
// and quitting. Its per-frame and after-frame calls come after every other component's. Each function
// runs guarded: one that throws is logged and the others still run.
class CallbackHost : public Component {
public:
    using Callback = std::function<void()>;

    void AddFrame(Callback callback) { frame_.push_back(std::move(callback)); }
    void AddAfterFrame(Callback callback) { after_frame_.push_back(std::move(callback)); }
    void AddPause(Callback callback) { pause_.push_back(std::move(callback)); }
    void AddQuit(Callback callback) { quit_.push_back(std::move(callback)); }

    // Starts a task on the active frame loop, owned by this host: it ends when the host is destroyed.
    // An empty handle (and a log line) when no frame loop exists.
    TaskHandle StartTask(Task task);

    int FrameOrder() const override { return std::numeric_limits<int>::max(); }

protected:
    void OnFrame() override { RunAll(frame_); }
    void OnAfterFrame() override { RunAll(after_frame_); }
    void OnPause() override { RunAll(pause_); }
    void OnQuit() override { RunAll(quit_); }

private:
    static void RunAll(const std::vector<Callback>& callbacks);

    std::vector<Callback> frame_;
    std::vector<Callback> after_frame_;
    std::vector<Callback> pause_;
    std::vector<Callback> quit_;
};

} // namespace tavimo::engine
