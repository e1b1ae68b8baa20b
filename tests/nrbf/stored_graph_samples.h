/*
 * Declares the sample records, the functions that return their fixed values, and the mappings to
 * and from a Value graph. A test compares what it read back with the samples through the defaulted
 * equality operators, which go member by member, so a newly added field is compared as well.
 */
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "nrbf/value.h"

// The three learner files that are plain object graphs, mapped the way their stores map them,
// with the sample values the .NET peer program (peer/nrbf_peer.cs) writes and checks.
namespace tavimo::nrbf::samples {

// The base for the sample times; Time() adds a record's count to it, so its low digits must
// survive storage as a 64-bit integer.
inline constexpr int64_t kTicks = 637504143670000008LL;

struct TimeRecord {
    int32_t count = 0;
    DateTime time;
    bool operator==(const TimeRecord&) const = default;
};
struct AccentRecord {
    std::string id;
    // Compared exactly, without tolerance: the mapping stores single precision, so no rounding is
    // expected.
    float percent = 0;
    int32_t coverage = 0;
    bool triggered = false;
    TimeRecord lastShown, firstTriggered, lastIgnored, lastTaught, lastFixed;
    std::set<std::string> dialects;
    bool operator==(const AccentRecord&) const = default;
};
using AccentMap = std::map<std::string, AccentRecord>;

struct PersistedEntry {
    std::string key;
    float accuracy = 0.5f;
    int32_t attempts = 0;
    float coverage = 0;
    bool operator==(const PersistedEntry&) const = default;
};

struct Lesson {
    float score = 0;
    std::string id;
    bool operator==(const Lesson&) const = default;
};
struct Queue {
    // Stored separately from the number of lessons, which may be smaller.
    int32_t size = 0;
    std::vector<Lesson> lessons;
    std::set<std::string> ids;
    bool operator==(const Queue&) const = default;
};
struct CacheData {
    Queue main;
    std::map<std::string, Queue> tags, accents;
    bool operator==(const CacheData&) const = default;
};

AccentMap Accents();
std::vector<PersistedEntry> Voice();
CacheData Cache();

Value AccentsToGraph(const AccentMap& accents);
AccentMap AccentsFromGraph(const Value& graph);
Value VoiceToGraph(const std::vector<PersistedEntry>& entries);
std::vector<PersistedEntry> VoiceFromGraph(const Value& graph);
Value CacheToGraph(const CacheData& cache);
CacheData CacheFromGraph(const Value& graph);

} // namespace tavimo::nrbf::samples
