/*
 * Runs coroutines step by step on a frame loop. Start moves the coroutine out of its Task into a
 * shared TaskState and runs it to its first suspension; the awaiters record there what it waits
 * for. ResumeDue compares that with the frame and time stored by BeginFrame, which therefore has
 * to be called first in a frame. A started task ends through End, whether it finished, was
 * cancelled, lost its owner or outlived the scheduler, and its state stays listed until Forget
 * removes it.
 */
#include "engine/task.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"

namespace tavimo::engine {

// What a task waits for, and the coroutine itself while the task lives.
struct TaskState {
    enum class Wait { Nothing, Frame, Time, Waker };

    TaskScheduler* scheduler = nullptr;
    Task::Handle coroutine;
    std::weak_ptr<Component> owner;
    // Tells a task without an owner from one whose owner has died; the weak pointer is expired in
    // both cases.
    bool has_owner = false;
    bool running = false;
    bool cancelled = false;
    bool done = false;
    Wait wait = Wait::Nothing;
    long suspended_frame = 0;
    double until = 0.0;
    bool woken = false;
};

void Task::promise_type::unhandled_exception() {
    try {
        // Rethrown to sort the exception by type. As it goes no further, the coroutine reaches its
        // final suspension and Resume finds it done.
        throw;
    } catch (const std::exception& e) {
        LogException(std::string("Task failed: ") + e.what());
    } catch (...) {
        LogException("Task failed with an unknown exception");
    }
}

Task& Task::operator=(Task&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Task::~Task() {
    if (handle_) handle_.destroy();
}

bool TaskHandle::Done() const {
    return state_ == nullptr || state_->done;
}

void TaskHandle::Cancel() {
    if (state_ == nullptr || state_->done) return;
    state_->cancelled = true;
    // A coroutine may be destroyed only while suspended, so a running one is just flagged and
    // Resume ends it when control returns.
    if (!state_->running) TaskScheduler::End(*state_);
}

void TaskWaker::Wake() const {
    // Only sets a flag: the task continues in ResumeDue, not inside the caller. A wake during
    // another kind of wait is dropped.
    if (auto state = state_.lock(); state && state->wait == TaskState::Wait::Waker) state->woken = true;
}

TaskWaker SuspendUntilWoken(Task::Handle task) {
    auto& state = task.promise().state;
    state->wait = TaskState::Wait::Waker;
    state->woken = false;
    return TaskWaker(state);
}

void NextFrameAwaiter::await_suspend(Task::Handle task) const {
    auto& state = *task.promise().state;
    state.wait = TaskState::Wait::Frame;
    state.suspended_frame = state.scheduler->frame_;
}

void SecondsAwaiter::await_suspend(Task::Handle task) const {
    auto& state = *task.promise().state;
    state.wait = TaskState::Wait::Time;
    state.suspended_frame = state.scheduler->frame_;
    state.until = state.scheduler->now_ + seconds;
}

TaskScheduler::~TaskScheduler() {
    // Ending a task runs its locals' destructors, which may cancel other tasks: work on a copy.
    auto tasks = tasks_;
    for (auto& state : tasks)
        End(*state);
}

TaskHandle TaskScheduler::Start(Task task, std::weak_ptr<Component> owner) {
    auto state = std::make_shared<TaskState>();
    state->scheduler = this;
    state->coroutine = task.handle_;
    task.handle_ = nullptr;
    state->has_owner = !owner.expired();
    state->owner = std::move(owner);
    // Must precede the first Resume, because the awaiters reach the state through the promise.
    state->coroutine.promise().state = state;
    tasks_.push_back(state);
    Resume(state);
    return TaskHandle(state);
}

void TaskScheduler::BeginFrame(long frame, double now) {
    frame_ = frame;
    now_ = now;
}

void TaskScheduler::ResumeDue() {
    // A resumed task may start others, which grows tasks_ and would invalidate its iterators.
    auto tasks = tasks_;
    for (auto& state : tasks) {
        // A task resumed earlier in this pass may have cancelled this one.
        if (state->done) continue;
        if (state->has_owner && !IsAlive(state->owner)) {
            End(*state);
            continue;
        }
        bool due = false;
        switch (state->wait) {
        case TaskState::Wait::Nothing:
            due = true;
            break;
        case TaskState::Wait::Frame:
            due = frame_ > state->suspended_frame;
            break;
        case TaskState::Wait::Time:
            // Suspended in frame 7 at time 2.0 for 0.5 seconds, a task is not due in frame 8 at
            // 2.4 but is in frame 9 at 2.6. Even zero seconds wait for a later frame.
            due = frame_ > state->suspended_frame && now_ >= state->until;
            break;
        case TaskState::Wait::Waker:
            due = state->woken;
            break;
        }
        if (due) Resume(state);
    }
    Forget();
}

std::size_t TaskScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [](const auto& state) { return !state->done; }));
}

void TaskScheduler::Resume(const std::shared_ptr<TaskState>& state) {
    state->wait = TaskState::Wait::Nothing;
    state->running = true;
    state->coroutine.resume();
    state->running = false;
    if (state->coroutine.done() || state->cancelled) End(*state);
}

void TaskScheduler::End(TaskState& state) {
    if (state.done) return;
    // Set before the coroutine is destroyed, since a local's destructor may cancel this same task
    // and must find it ended.
    state.done = true;
    // The promise holds the state; keep it alive while the frame goes.
    auto keep = state.coroutine.promise().state;
    auto coroutine = state.coroutine;
    state.coroutine = nullptr;
    coroutine.destroy();
}

void TaskScheduler::Forget() {
    std::erase_if(tasks_, [](const auto& state) { return state->done; });
}

} // namespace tavimo::engine
