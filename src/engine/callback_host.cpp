/*
 * Runs lists of registered callbacks in order, each guarded on its own, and starts tasks on the
 * active frame loop, tied to the host through Weak().
 */
#include "engine/callback_host.h"

#include <exception>

#include "engine/frame_loop.h"
#include "engine/log.h"

namespace tavimo::engine {

TaskHandle CallbackHost::StartTask(Task task) {
    FrameLoop* loop = FrameLoop::Active();
    if (loop == nullptr) {
        LogError("CallbackHost: cannot start a task without a frame loop");
        return {};
    }
    return loop->Tasks().Start(std::move(task), Weak());
}

void CallbackHost::RunAll(const std::vector<Callback>& callbacks) {
    // By index: a callback may register another, which then runs in the same call.
    for (std::size_t i = 0; i < callbacks.size(); ++i) {
        try {
            // A copy, since a callback that registers another may reallocate the vector and
            // destroy the stored function while it runs.
            Callback callback = callbacks[i];
            callback();
        } catch (const std::exception& e) {
            LogException(e.what());
        } catch (...) {
            LogException("unknown exception in a frame callback");
        }
    }
}

} // namespace tavimo::engine
