#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavimo::engine {

// The platform's analytics service: events, the current screen and user properties, written as JSON
// lines to a file in the data folder (rotated to "<file>.1" at 1 MB) and, when an upload address is
// set, also posted in batches as {"events": [...]}. Nothing is recorded while analytics are
// disabled; the switches can only be turned off while the app runs (the privacy settings decide
// them at start). Main thread only.
//
// Line: {"time": seconds since the Unix epoch, "event": name, "params": {...}}, plus "device" (the
// system and machine) unless device statistics are off.
class AnalyticsSink {
public:
    static AnalyticsSink& Instance();

    static constexpr std::size_t kRotateBytes = 1024u * 1024u;
    static constexpr std::size_t kBatchEvents = 20;
    static constexpr double kBatchSeconds = 30.0;
    // Events waiting for upload beyond this many are dropped, oldest first.
    static constexpr std::size_t kMaxPending = 1000;

    // Where lines go from now on; an empty path writes no file.
    void Open(std::filesystem::path file);
    // An http or https address for batched uploads; empty uploads nothing.
    void SetUploadAddress(std::string url);

    // The engine's switches.
    bool AnalyticsEnabled() const { return analytics_enabled_; }
    // Turning analytics off also drops what waits for upload.
    void SetAnalyticsEnabled(bool enabled) {
        analytics_enabled_ = enabled;
        if (!enabled) pending_.clear();
    }
    bool DeviceStatsEnabled() const { return device_stats_enabled_; }
    void SetDeviceStatsEnabled(bool enabled) { device_stats_enabled_ = enabled; }
    bool LimitUserTracking() const { return limit_user_tracking_; }
    void SetLimitUserTracking(bool limit) { limit_user_tracking_ = limit; }
    bool PerformanceReportingEnabled() const { return performance_reporting_enabled_; }
    void SetPerformanceReportingEnabled(bool enabled) { performance_reporting_enabled_ = enabled; }

    void LogEvent(const std::string& name, nlohmann::ordered_json params = nlohmann::ordered_json::object());
    void SetCurrentScreen(const std::string& screen, const std::string& screenClass);
    // Not recorded while user tracking is limited.
    void SetUserProperty(const std::string& name, const std::string& value);

    // Posts the waiting batch when it is full or old enough (engine time in seconds); once per frame.
    void Update(double now);
    // Posts whatever waits now.
    void Flush();

    // Back to the state of a fresh start (switches on, no file, nothing waiting); for tests.
    void Reset();

private:
    void Record(const std::string& event, nlohmann::ordered_json params);
    void Append(const std::string& line);

    std::filesystem::path file_;
    std::string upload_url_;
    std::vector<std::string> pending_;
    double batch_started_ = -1.0;
    bool analytics_enabled_ = true;
    bool device_stats_enabled_ = true;
    bool limit_user_tracking_ = false;
    bool performance_reporting_enabled_ = true;
};

} // namespace tavimo::engine
