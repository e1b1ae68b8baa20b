#pragma once

namespace MERAK::LQ {

// The app's side of analytics: the learner's privacy switches ("persist.privacy.*", registered for
// persistence here) applied to the platform's analytics, and the screens and the app-open event
// reported to it. A switch can only reduce reporting while the app runs; turning it back on takes
// effect at the next start. The analytics address, when set, is "env.analytics_url". Main thread only.
class AnalyticsController {
public:
    // Registers the privacy keys, points the sink at "analytics.jsonl" in the data folder and applies
    // each switch now and on every change.
    static void Init();
    static void AppStart();
    // The current "runtime.screen" (class "Main") and "runtime.overlay" (class "Overlay").
    static void ReportScreen();
    static void ReportOverlay();

    static bool DisableAnalytics();
    static bool DisableDeviceStats();
    static bool LimitUserTracking();
    static bool DisablePerformanceReporting();

    static constexpr const char* ANALYTICS_URL = "env.analytics_url";
    static constexpr const char* kFileName = "analytics.jsonl";
};

} // namespace MERAK::LQ
