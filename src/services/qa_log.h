#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>

#include "engine/log.h"

namespace MERAK::LQ {

// The recent log kept in memory for the QA page: a ring of 1000 slots, one always free, so at most
// 999 entries, and at most 250000 characters of message and stack trace together (the oldest
// entries go first). Fed by the engine's log receivers, so lines from every thread arrive; each call
// takes the ring's own lock and none of them logs.
class QALog {
public:
    struct LogEntry {
        int id = 0;
        tavimo::engine::LogType logType = tavimo::engine::LogType::Log;
        std::string message;
        std::string stack;
        int size = 0; // message length plus stack-trace length, in characters
    };

    static constexpr int kCapacity = 1000;
    static constexpr int sizeLimit = 250000;

    // Starts receiving every line the engine logs. Calling it again does nothing.
    static void Init();

    static void HandleLog(const std::string& logString, const std::string& stackTrace,
                          tavimo::engine::LogType type);

    // Held entries, 0 when empty.
    static int Count();
    // The running count of entries ever added; it changes whenever the log does.
    static int Id();
    // A copy of the i-th newest entry (0 is the newest); an empty entry when i is not below Count().
    static LogEntry Get(int i);
    // Characters held.
    static int Size();

    // Empties the ring (the id keeps counting); for tests.
    static void Clear();

private:
    static void RemoveLast();

    static std::mutex lock_;
    static std::array<LogEntry, kCapacity> logs_;
    static int head_;
    static int tail_;
    static int size_;
    static int id_;
};

} // namespace MERAK::LQ
