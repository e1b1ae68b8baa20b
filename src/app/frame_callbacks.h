#pragma once

#include <memory>
#include <vector>

#include "engine/callback_host.h"
#include "engine/task.h"
#include "model/listener.h"

namespace MERAK::Common::Utils {

// The frame-callback hub for code that is not a component: per-frame, after-frame, next-frame,
// pause and quit callbacks. Its lists keep the store's listener rules: ordered, duplicates allowed,
// removal takes the most recently added equal entry. A callback that fails stops the rest of its
// list for that frame; the failure goes to the engine's log. Main thread only.
class FrameCallbacks {
public:
    using Callback = Model::Listener<>;

    // Created on first use: makes the scene object "SceneManagerHelperEvents" in the process's
    // object tree, kept across scene changes, with the hidden host component that receives the
    // engine's calls.
    static FrameCallbacks& Instance();

    void AddEveryFrame(Callback callback) { everyFrame_.push_back(std::move(callback)); }
    void RemoveEveryFrame(const Callback& callback) { RemoveLast(everyFrame_, callback); }
    void AddAfterFrame(Callback callback) { afterFrame_.push_back(std::move(callback)); }
    void RemoveAfterFrame(const Callback& callback) { RemoveLast(afterFrame_, callback); }
    void AddOnPause(Callback callback) { onPause_.push_back(std::move(callback)); }
    void RemoveOnPause(const Callback& callback) { RemoveLast(onPause_, callback); }
    void AddOnQuit(Callback callback) { onQuit_.push_back(std::move(callback)); }
    void RemoveOnQuit(const Callback& callback) { RemoveLast(onQuit_, callback); }
    void AddNextFrame(Callback callback) { nextFrame_.push_back(std::move(callback)); }
    void RemoveNextFrame(const Callback& callback) { RemoveLast(nextFrame_, callback); }
    void OnNextFrame(Callback callback) { AddNextFrame(std::move(callback)); }

    // Starts a task that resumes on later frames, hosted by the hidden host component.
    tavimo::engine::TaskHandle StartTask(tavimo::engine::Task task);

    // The hidden host component (for tests and diagnostics).
    const std::shared_ptr<tavimo::engine::CallbackHost>& callbackScript() const { return callbackScript_; }

private:
    FrameCallbacks();
    static void RemoveLast(std::vector<Callback>& list, const Callback& callback);
    // Runs a snapshot of the list, so that changes made by the callbacks apply from the next pass.
    static void RunList(const std::vector<Callback>& list);

    void DispatchFrame();
    void DispatchAfterFrame();
    void DispatchPause();
    void DispatchQuit();

    std::shared_ptr<tavimo::engine::CallbackHost> callbackScript_;
    std::vector<Callback> everyFrame_;
    std::vector<Callback> afterFrame_;
    std::vector<Callback> onPause_;
    std::vector<Callback> onQuit_;
    std::vector<Callback> nextFrame_;
};

}  // namespace MERAK::Common::Utils
