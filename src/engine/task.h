#pragma once

#include <coroutine>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/component.h"

namespace tavimo::engine {

class TaskScheduler;
struct TaskState;

// A coroutine that runs on the main thread and resumes on later frames:
//
//     Task Blink(Widget& widget) {
//         for (;;) { widget.Toggle(); co_await Seconds(0.5); }
//     }
//     TaskHandle handle = loop.Tasks().Start(Blink(widget));
//
// A Task does nothing until a scheduler starts it; an unstarted Task destroys its coroutine. An
// exception escaping the body is logged (LogException) and ends the task.
class Task {
public:
    struct promise_type {
        std::shared_ptr<TaskState> state;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Task& operator=(Task&& other) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

private:
    friend class TaskScheduler;
    explicit Task(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// Refers to a started task without owning it. Safe to use after the task ended.
class TaskHandle {
public:
    TaskHandle() = default;
    // True once the task finished, failed or was cancelled (and for an empty handle).
    bool Done() const;
    // Ends the task: a suspended task is destroyed at once (its locals' destructors run, which cancels
    // an awaited HTTP request); a task cancelling itself ends at its next suspension.
    void Cancel();

private:
    friend class TaskScheduler;
    explicit TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}
    std::shared_ptr<TaskState> state_;
};

// Wakes a task suspended by SuspendUntilWoken; the task resumes at the next task step of the frame
// loop. Harmless after the task ended.
class TaskWaker {
public:
    TaskWaker() = default;
    void Wake() const;

private:
    friend TaskWaker SuspendUntilWoken(Task::Handle task);
    explicit TaskWaker(std::weak_ptr<TaskState> state) : state_(std::move(state)) {}
    std::weak_ptr<TaskState> state_;
};

// For awaitables completed from outside the task (an HTTP reply): called from await_suspend, it parks
// the task until the returned waker is called.
TaskWaker SuspendUntilWoken(Task::Handle task);

// The tasks of one frame loop. Main thread only.
class TaskScheduler {
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;
    // Destroys every unfinished task.
    ~TaskScheduler();

    // Runs the task at once up to its first suspension. With an owner, the task ends (without
    // resuming) once the owner is destroyed.
    TaskHandle Start(Task task, std::weak_ptr<Component> owner = {});

    // Frame steps, called by the frame loop: the frame's number and engine time, then resuming every
    // task whose wait is over. A task resumed here that waits again resumes on a later frame at the
    // earliest.
    void BeginFrame(long frame, double now);
    void ResumeDue();

    long Frame() const { return frame_; }
    double Now() const { return now_; }
    // Tasks started and not yet ended.
    std::size_t Count() const;

private:
    friend class TaskHandle;
    friend struct NextFrameAwaiter;
    friend struct SecondsAwaiter;
    void Resume(const std::shared_ptr<TaskState>& state);
    static void End(TaskState& state);
    void Forget();

    long frame_ = 0;
    double now_ = 0.0;
    std::vector<std::shared_ptr<TaskState>> tasks_;
};

// co_await NextFrame(): resume at the task step of the next frame.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task) const;
    void await_resume() const noexcept {}
};
inline NextFrameAwaiter NextFrame() {
    return {};
}

// co_await Seconds(0.5): resume at the first task step, on a later frame, whose engine time is at
// least the suspending frame's time plus the seconds.
struct SecondsAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task) const;
    void await_resume() const noexcept {}
};
inline SecondsAwaiter Seconds(double seconds) {
    return {seconds};
}

} // namespace tavimo::engine
