/*
 * Scores phrases on one worker thread and hands its reports to the main thread through queues.
 * Init loads the content and the lesson cache, then starts the worker, which opens the history and
 * loops: wait for the signal, score under the main lock, report. Uses and hints change the data
 * first and then set the signal. Quit raises its flag, wakes the worker and joins it, or detaches
 * it when it takes too long.
 */
#include "content/brain.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "accents/accents.h"
#include "app/frame_callbacks.h"
#include "content/cached_lessons.h"
#include "content/history.h"
#include "engine/log.h"
#include "model/globals.h"

namespace MERAK::LQ::Content {
namespace {

using Common::Utils::FrameCallbacks;
using Clock = std::chrono::steady_clock;

// An auto-reset signal: a wait consumes it, and settings before the wait collapse into one.
class UpdateSignal {
public:
    void Set() {
        std::lock_guard lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        // Wakes a thread in WaitUntilIdle, which shares this condition variable and has to look
        // again now that `waiting_` is true.
        changed_.notify_all();
        changed_.wait(lock, [this] { return set_; });
        set_ = false;
        waiting_ = false;
    }
    // The worker is waiting with nothing to do, or has ended.
    bool WaitUntilIdle(double seconds) {
        std::unique_lock lock(mutex_);
        // `waiting_` stays true until the worker really wakes, so a signal just set must be
        // checked too. Without `!set_`, Update followed at once by Settle could return before the
        // pass had begun.
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [this] { return ended_ || (waiting_ && !set_); });
    }
    void MarkEnded() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    bool Ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    // Signalled, as a new signal is, with no worker yet.
    void Restart() {
        std::lock_guard lock(mutex_);
        set_ = true;
        waiting_ = false;
        ended_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = true;
    bool waiting_ = false;
    bool ended_ = false;
};

// `worker` and `registered` have no lock of their own: only Init and Quit touch them, so those two
// must not run at the same time.
struct State {
    std::mutex myLock;
    std::mutex exceptionLock;
    std::mutex globalVarLock;
    std::mutex quitLock;
    bool quit = false;
    UpdateSignal update;
    std::vector<std::string> exceptions;
    std::vector<std::pair<std::string, Common::Model::Value>> globalVars;
    std::thread worker;
    bool registered = false;
};

// Destroying a std::thread that is still joinable ends the process through std::terminate, so Quit
// has to run before this static is destroyed.
State& TheState() {
    static State state;
    return state;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Opening the history reports through the hand-over queues.
class QueueReporter final : public HistoryReporter {
public:
    void Report(std::string_view key, std::string_view value) override {
        Brain::SetGlobalVar(std::string(key), std::string(value));
    }
    void Error(std::string_view message) override { Brain::AddException(std::string(message)); }
};

bool QuitSet() {
    State& state = TheState();
    std::lock_guard lock(state.quitLock);
    return state.quit;
}

void OpenHistory(State& state) {
    std::unique_lock lock(state.myLock);
    Brain::SetGlobalVar("state", std::string("INIT_BACKGROUND_THREAD"));
    const Clock::time_point start = Clock::now();
    QueueReporter reporter;
    History::BackgroundThreadInit(reporter);
    Brain::SetGlobalVar("background_init_time", SecondsSince(start));
}

void RunPasses(State& state) {
    while (true) {
        // The wait happens without the main lock, which lets Clear and WithMainLock in between
        // passes.
        state.update.Wait();
        std::lock_guard lock(state.myLock);
        // Checked after waking and before scoring, so a quit request skips the pass it woke. One
        // that arrives during a pass leaves the signal set, and the next Wait returns at once.
        if (QuitSet()) {
            History::WriteUsedLines();
            History::Dispose();
            return;
        }
        Brain::SetGlobalVar("state", std::string("UPDATING"));
        const Clock::time_point start = Clock::now();
        History::UpdateScores();
        Brain::SetGlobalVar("update_time", SecondsSince(start));
        Brain::SetGlobalVar("state", std::string("IDLE"));
    }
}

// An exception that leaves a thread function ends the process, so standard exceptions are caught
// here and queued as messages. MarkEnded follows in each of these cases, which lets Quit and
// Settle return without using up their time. A failed pass ends the worker; it does not try again.
void AI() {
    State& state = TheState();
    try {
        OpenHistory(state);
    } catch (const std::exception& error) {
        Brain::AddException(std::string("Brain: the phrase history did not open: ") + error.what());
        Brain::SetGlobalVar("background_init_time", std::string(error.what()));
        Brain::SetGlobalVar("state", std::string("EXCEPTION"));
        state.update.MarkEnded();
        return;
    }
    Brain::SetGlobalVar("state", std::string("IDLE"));
    try {
        RunPasses(state);
    } catch (const std::exception& error) {
        Brain::AddException(std::string("Brain: a scoring pass failed: ") + error.what());
    }
    state.update.MarkEnded();
}

} // namespace

void Brain::Init() {
    State& state = TheState();
    Quit(); // a second start-up in one process replaces the worker
    // The callbacks outlive the worker, so a second Init must not add them again.
    if (!state.registered) {
        state.registered = true;
        FrameCallbacks& callbacks = FrameCallbacks::Instance();
        callbacks.AddEveryFrame(FrameCallbacks::Callback::Free(&BrainMessages::Update));
        callbacks.AddOnQuit(FrameCallbacks::Callback::Free(&Brain::Quit));
    }
    Accents::SetPracticeCounter(&Brain::Count);
    SetGlobalVar("state", std::string("INIT_MAIN_THREAD"));
    const Clock::time_point start = Clock::now();
    History::MainThreadInit();
    const HistoryContent& content = History::Content();
    CachedLessons::Init(content.lessonList, content.tags, content.accents);
    SetGlobalVar("foreground_init_time", SecondsSince(start));
    {
        std::lock_guard lock(state.quitLock);
        // The Quit above may have left this true. It must be false before the new thread starts,
        // or the worker would close the history on its first wake-up.
        state.quit = false;
    }
    // Clears the ended mark of an earlier worker, which would make Settle return at once, and sets
    // the signal for the first pass.
    state.update.Restart();
    state.worker = std::thread(&AI);
}

std::optional<std::string> Brain::Next() {
    // GetNext blocks until the cache has a lesson, so it is called only after HasNext says there
    // is one.
    if (HasNext()) return CachedLessons::GetNext();
    return History::GetRandomLesson();
}

bool Brain::HasNext() {
    return CachedLessons::HasNext();
}

std::int32_t Brain::Count() {
    return History::GetCount();
}

void Brain::UsedLine(const std::string& id) {
    History::Use(id);
    // Taken out before the pass is requested, so Next can move on to another phrase without
    // waiting for the worker.
    CachedLessons::Remove(id);
    Update();
}

void Brain::Update() {
    TheState().update.Set();
}

void Brain::HintTag(const std::string& tag) {
    CachedLessons::HintTag(tag);
    Update();
}

void Brain::HintAccent(const std::string& accent) {
    CachedLessons::HintAccent(accent);
    Update();
}

void Brain::Clear() {
    std::lock_guard lock(TheState().myLock);
    History::Clear();
    CachedLessons::Clear();
}

void Brain::Quit() {
    State& state = TheState();
    if (!state.worker.joinable()) return;
    {
        std::lock_guard lock(state.quitLock);
        // The flag must be up before the signal. In the other order the worker could wake, see no
        // quit, run a pass and go back to waiting with nothing left to wake it.
        state.quit = true;
    }
    Update();
    // WaitUntilIdle is also true for a worker that merely waits, hence the second test: join is
    // called only once the worker has marked its end, its last step.
    if (state.update.WaitUntilIdle(kQuitSeconds) && state.update.Ended()) {
        state.worker.join();
    } else {
        // The process is about to end; a worker stuck in the file system must not hold it.
        tavimo::engine::LogError("Brain: the phrase scorer did not stop in time");
        state.worker.detach();
    }
}

bool Brain::Settle(double seconds) {
    return TheState().update.WaitUntilIdle(seconds);
}

// The lock is a plain std::mutex, so work passed to WithMainLock must not call Clear or
// WithMainLock again on the same thread.
void Brain::LockMain() {
    TheState().myLock.lock();
}

void Brain::UnlockMain() {
    TheState().myLock.unlock();
}

void Brain::SetGlobalVar(std::string key, Common::Model::Value value) {
    State& state = TheState();
    std::lock_guard lock(state.globalVarLock);
    state.globalVars.emplace_back(std::move(key), std::move(value));
}

void Brain::AddException(std::string message) {
    State& state = TheState();
    std::lock_guard lock(state.exceptionLock);
    state.exceptions.push_back(std::move(message));
}

std::vector<std::pair<std::string, Common::Model::Value>> Brain::GetGlobalVars() {
    State& state = TheState();
    std::lock_guard lock(state.globalVarLock);
    // Takes the whole queue and leaves an empty one under the lock, so an entry is delivered once
    // and the caller handles it without blocking the worker.
    return std::exchange(state.globalVars, {});
}

std::vector<std::string> Brain::GetExceptions() {
    State& state = TheState();
    std::lock_guard lock(state.exceptionLock);
    return std::exchange(state.exceptions, {});
}

void BrainMessages::Update() {
    for (const std::string& error : Brain::GetExceptions())
        tavimo::engine::LogError(error);
    Common::Model::Globals& globals = Common::Model::Globals::Instance();
    // A key queued twice in one frame is set twice: "UPDATING" and then "IDLE" leaves
    // runtime.brain.state at "IDLE".
    for (auto& [key, value] : Brain::GetGlobalVars())
        globals.Set("runtime.brain." + key, std::move(value));
}

} // namespace MERAK::LQ::Content
