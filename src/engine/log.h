#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavimo::engine {

// The engine's log levels. Components prefix their own lines ("SHELL: ", ...); the engine adds none.
enum class LogType { Error, Assert, Warning, Log, Exception };

const char* LogTypeName(LogType type);

// A receiver sees every line from every thread, in the order the lines were logged. It is called
// with the log lock held, so it must not log itself.
using LogReceiver = std::function<void(LogType type, const std::string& message)>;

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void LogAssert(std::string_view message);
void LogException(std::string_view message);
void Write(LogType type, std::string_view message);

// Returns a handle for RemoveLogReceiver.
int AddLogReceiver(LogReceiver receiver);
void RemoveLogReceiver(int handle);

// Standard error receives every line of at least this severity (Log is the least severe), or none
// at all without one. Tests and quiet command-line modes raise it; receivers are not affected.
void SetStderrThreshold(std::optional<LogType> least_severe_shown);

}  // namespace tavimo::engine
