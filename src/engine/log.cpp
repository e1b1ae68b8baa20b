/*
 * Every line goes through Write, which prints it to standard error when it is severe enough and
 * then hands it to the registered receivers. The level-named functions only fix the type and call
 * Write. Receivers and threshold live in one process-wide state under one mutex, so adding or
 * removing a receiver waits until a line in progress has been delivered.
 */
#include "engine/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace tavimo::engine {
namespace {

// Lower is more severe.
int Severity(LogType type) {
    switch (type) {
    case LogType::Exception: return 0;
    case LogType::Error: return 1;
    case LogType::Assert: return 2;
    case LogType::Warning: return 3;
    case LogType::Log: return 4;
    }
    return 4;
}

struct LogState {
    std::mutex mutex;
    std::map<int, LogReceiver> receivers;
    int next_handle = 1;
    int stderr_threshold = Severity(LogType::Log);
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
    case LogType::Error: return "error";
    case LogType::Assert: return "assert";
    case LogType::Warning: return "warning";
    case LogType::Log: return "log";
    case LogType::Exception: return "exception";
    }
    return "log";
}

void Write(LogType type, std::string_view message) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // The copy gives fprintf a terminated string, which a string_view does not promise, and gives
    // receivers the std::string they expect.
    std::string line(message);
    if (Severity(type) <= state.stderr_threshold) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // The map is ordered by handle, so receivers run in the order they were added.
    for (auto& [handle, receiver] : state.receivers) receiver(type, line);
}

void Log(std::string_view message) { Write(LogType::Log, message); }
void LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void LogError(std::string_view message) { Write(LogType::Error, message); }
void LogAssert(std::string_view message) { Write(LogType::Assert, message); }
void LogException(std::string_view message) { Write(LogType::Exception, message); }

int AddLogReceiver(LogReceiver receiver) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    int handle = state.next_handle++;
    state.receivers.emplace(handle, std::move(receiver));
    return handle;
}

// Once this returns, the receiver is not running on another thread and gets no further lines. An
// unknown handle is ignored.
void RemoveLogReceiver(int handle) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.receivers.erase(handle);
}

// A line shows when its rank is at most the threshold: Warning stores 3, so warnings, asserts,
// errors and exceptions appear, while Log, rank 4, does not.
void SetStderrThreshold(std::optional<LogType> least_severe_shown) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Below every severity: nothing is shown.
    state.stderr_threshold = least_severe_shown ? Severity(*least_severe_shown) : -1;
}

}  // namespace tavimo::engine
