/*
 * Keeps running totals under one mutex and writes them out as Prometheus text. The recording calls
 * lock, add and return, while Render holds the same lock throughout, so the totals within one text
 * belong together. The live count and the draining flag come from the caller, and the memory size
 * is read during rendering, so these may belong to a slightly different moment.
 */
#include "server/server_metrics.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tavimo::server {

void ServerMetrics::SessionStarted() {
    std::lock_guard<std::mutex> hold(lock_);
    ++started_;
}

void ServerMetrics::SessionFinished(double latency, double audio) {
    std::lock_guard<std::mutex> hold(lock_);
    ++finished_;
    audio_seconds_ += audio;
    ++latency_count_;
    latency_sum_ += latency;
    // A latency is counted only in the first bucket that holds it: 0.3 goes to the bucket of 0.5.
    // One above 30 enters no bucket and shows only in the total count and the sum.
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        if (latency <= kLatencyBuckets[i]) {
            ++latency_counts_[i];
            break;
        }
    }
}

void ServerMetrics::Refused(int status) {
    std::lock_guard<std::mutex> hold(lock_);
    // The first refusal with a status creates its entry at 0, so a status never refused has no
    // line in the output.
    ++refused_[status];
}

std::string ServerMetrics::Render(std::size_t live_recognizers, bool draining) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::ostringstream out;
    // The stream's default of six digits would print 1234567.8 seconds as 1.23457e+06 and hide
    // small increases.
    out.precision(10);
    auto family = [&](const char* name, const char* type, const char* help) {
        out << "# HELP " << name << " " << help << "\n# TYPE " << name << " " << type << "\n";
    };
    family("tavimo_voice_live_recognizers", "gauge", "Recognizers created and not yet deleted or expired.");
    out << "tavimo_voice_live_recognizers " << live_recognizers << "\n";
    family("tavimo_voice_draining", "gauge", "1 while the server finishes its sessions before stopping.");
    out << "tavimo_voice_draining " << (draining ? 1 : 0) << "\n";
    family("tavimo_voice_sessions_started_total", "counter", "Recognizers created.");
    out << "tavimo_voice_sessions_started_total " << started_ << "\n";
    family("tavimo_voice_sessions_finished_total", "counter", "Sessions whose result was made.");
    out << "tavimo_voice_sessions_finished_total " << finished_ << "\n";
    family("tavimo_voice_errors_total", "counter", "Requests refused, by HTTP status.");
    for (const auto& [status, count] : refused_)
        out << "tavimo_voice_errors_total{status=\"" << status << "\"} " << count << "\n";
    family("tavimo_voice_audio_seconds_total", "counter", "Seconds of audio scored.");
    out << "tavimo_voice_audio_seconds_total " << audio_seconds_ << "\n";
    family("tavimo_voice_result_latency_seconds", "histogram", "From the end of a session to its result.");
    // Prometheus expects each bucket to include the smaller ones, so stored counts of 2, 3 and 0
    // are written as 2, 5 and 5.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        cumulative += latency_counts_[i];
        out << "tavimo_voice_result_latency_seconds_bucket{le=\"" << kLatencyBuckets[i] << "\"} "
            << cumulative << "\n";
    }
    // Taken from the total instead of the running sum, which lacks the latencies above the last
    // bound.
    out << "tavimo_voice_result_latency_seconds_bucket{le=\"+Inf\"} " << latency_count_ << "\n";
    out << "tavimo_voice_result_latency_seconds_sum " << latency_sum_ << "\n";
    out << "tavimo_voice_result_latency_seconds_count " << latency_count_ << "\n";
    family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    out << "process_resident_memory_bytes " << ResidentBytes() << "\n";
    return out.str();
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    // The first two fields of statm are the total and the resident size, both in pages. The total
    // is read only to reach the second, and the page size turns that into bytes.
    if (!(statm >> total >> resident)) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace tavimo::server
