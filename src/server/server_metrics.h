#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tavimo::server {

// The voice server's counters for operators, shown at GET /metrics in the Prometheus text format.
// They count, never identify: no recognizer id, cookie or transcript is kept. Safe from any thread.
class ServerMetrics {
public:
    // Upper bounds (seconds) of the end-of-session-to-result latency histogram's buckets.
    static constexpr std::array<double, 9> kLatencyBuckets = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};

    void SessionStarted();
    // A result was made: `latency` seconds after the session ended, over `audio` seconds of audio.
    void SessionFinished(double latency, double audio);
    // A request was refused with this status (4xx or 5xx).
    void Refused(int status);

    // The exposition text, with the gauges the caller knows (live recognizers, whether draining).
    std::string Render(std::size_t live_recognizers, bool draining) const;

private:
    mutable std::mutex lock_;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
    double audio_seconds_ = 0.0;
    std::map<int, std::uint64_t> refused_;
    std::array<std::uint64_t, kLatencyBuckets.size()> latency_counts_{}; // not cumulative
    std::uint64_t latency_count_ = 0;
    double latency_sum_ = 0.0;
};

// The process's resident memory in bytes (from /proc); 0 when it cannot be read.
std::size_t ResidentBytes();

} // namespace tavimo::server
