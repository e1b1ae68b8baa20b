/*
 * Passes the engine's frame, after-frame, pause and quit calls on to lists of plain callbacks. The
 * constructor hangs four lambdas on a host component, and each one runs the matching list.
 * One-shot callbacks share the frame call and run after the per-frame list.
 */
#include "app/frame_callbacks.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/object_tree.h"

namespace MERAK::Common::Utils {

namespace engine = tavimo::engine;

FrameCallbacks& FrameCallbacks::Instance() {
    static FrameCallbacks instance;
    return instance;
}

// The lambdas hold a bare this, which relies on the single static instance living until the
// program exits.
FrameCallbacks::FrameCallbacks() {
    engine::ObjectTree& tree = engine::ObjectTree::Instance();
    engine::GameObject& host = tree.CreateObject("SceneManagerHelperEvents");
    tree.KeepAcrossScenes(host);
    callbackScript_ = host.AddComponent<engine::CallbackHost>();
    callbackScript_->AddFrame([this] { DispatchFrame(); });
    callbackScript_->AddAfterFrame([this] { DispatchAfterFrame(); });
    callbackScript_->AddPause([this] { DispatchPause(); });
    callbackScript_->AddQuit([this] { DispatchQuit(); });
}

engine::TaskHandle FrameCallbacks::StartTask(engine::Task task) { return callbackScript_->StartTask(std::move(task)); }

// The search runs backwards, and next(found).base() turns the reverse position into a forward one
// for the same entry: removing A from A, B, A leaves A, B. Without a match the list is unchanged.
void FrameCallbacks::RemoveLast(std::vector<Callback>& list, const Callback& callback) {
    auto found = std::find(list.rbegin(), list.rend(), callback);
    if (found != list.rend()) list.erase(std::next(found).base());
}

void FrameCallbacks::RunList(const std::vector<Callback>& list) {
    // Because of the copy, a callback removed during the pass still runs in that pass.
    std::vector<Callback> pass = list;
    for (const Callback& callback : pass) callback();
}

void FrameCallbacks::DispatchFrame() {
    RunList(everyFrame_);
    // One-shot callbacks added by the per-frame ones run now; those added by one-shot callbacks are
    // emptied with the list, unrun.
    std::vector<Callback> once;
    // The swap empties the member before the loop, so additions made meanwhile cannot disturb the
    // iteration. If a per-frame callback throws earlier, this line is not reached and the
    // one-shots wait for the next frame.
    once.swap(nextFrame_);
    try {
        for (const Callback& callback : once) callback();
    } catch (...) {
        nextFrame_.clear();
        throw;
    }
    nextFrame_.clear();
}

void FrameCallbacks::DispatchAfterFrame() { RunList(afterFrame_); }
void FrameCallbacks::DispatchPause() { RunList(onPause_); }
void FrameCallbacks::DispatchQuit() { RunList(onQuit_); }

}  // namespace MERAK::Common::Utils
