/*
 * Ties the stored privacy switches to the analytics sink and drives the sink from the frame hub.
 * Init opens the sink's file, watches the four switches and registers the per-frame, pause and
 * quit callbacks. AppStart comes later, hands over the upload address and logs the opening event.
 * The screen and overlay reports read the current names from the global variables.
 */
#include "services/analytics_controller.h"

#include <string>

#include "app/frame_callbacks.h"
#include "engine/analytics_sink.h"
#include "engine/data_folder.h"
#include "engine/frame_loop.h"
#include "model/globals.h"
#include "model/persistence.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Privacy = Common::Model::Privacy::Persist;
using tavimo::engine::AnalyticsSink;

bool Switch(std::string_view key) {
    return Globals::Instance().Get<bool>(key);
}

// Works one way: the sink's present value is part of the result, so once `off` has been true, a
// later false gives false && true and analytics stay disabled. The device-stats and performance
// functions follow the same pattern.
void ApplyAnalytics(const bool& off) {
    AnalyticsSink& sink = AnalyticsSink::Instance();
    sink.SetAnalyticsEnabled(sink.AnalyticsEnabled() && !off);
}
void ApplyDeviceStats(const bool& off) {
    AnalyticsSink& sink = AnalyticsSink::Instance();
    sink.SetDeviceStatsEnabled(sink.DeviceStatsEnabled() && !off);
}
// Uses "or" where the others use "and", because true is the restrictive value here; once set, the
// limit stays.
void ApplyTracking(const bool& limit) {
    AnalyticsSink& sink = AnalyticsSink::Instance();
    sink.SetLimitUserTracking(sink.LimitUserTracking() || limit);
}
void ApplyPerformanceReporting(const bool& off) {
    AnalyticsSink& sink = AnalyticsSink::Instance();
    sink.SetPerformanceReportingEnabled(sink.PerformanceReportingEnabled() && !off);
}

void UpdateSink() {
    // Without an active loop there is no frame time to pass on, so the update is skipped.
    if (tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active()) {
        AnalyticsSink::Instance().Update(loop->Time());
    }
}

void FlushSink() {
    AnalyticsSink::Instance().Flush();
}

void Watch(std::string_view key, void (*apply)(const bool&)) {
    Globals::Instance().AddListener<bool>(key, Globals::OnChangeOf<bool>::Free(apply), true);
}

} // namespace

void AnalyticsController::Init() {
    Common::Model::Persistence::Instance().PersistAll(Privacy::Params());
    AnalyticsSink& sink = AnalyticsSink::Instance();
    sink.Open(tavimo::engine::DataFolder::File(kFileName));
    Watch(Privacy::DISABLE_ANALYTICS, &ApplyAnalytics);
    Watch(Privacy::DISABLE_DEVICE_STATS, &ApplyDeviceStats);
    Watch(Privacy::LIMIT_USER_TRACKING, &ApplyTracking);
    Watch(Privacy::DISABLE_PERFORMANCE_REPORTING, &ApplyPerformanceReporting);
    auto& hub = Common::Utils::FrameCallbacks::Instance();
    hub.AddEveryFrame(Common::Utils::FrameCallbacks::Callback::Free(&UpdateSink));
    hub.AddOnPause(Common::Utils::FrameCallbacks::Callback::Free(&FlushSink));
    hub.AddOnQuit(Common::Utils::FrameCallbacks::Callback::Free(&FlushSink));
}

void AnalyticsController::AppStart() {
    // The environment file is read after Init, so the upload address is known from here on.
    AnalyticsSink::Instance().SetUploadAddress(Globals::Instance().Get<std::string>(ANALYTICS_URL));
    // Logged after the address is set, so the sink already holds it when this event arrives.
    AnalyticsSink::Instance().LogEvent("app_open");
}

void AnalyticsController::ReportScreen() {
    AnalyticsSink::Instance().SetCurrentScreen(
        Globals::Instance().Get<std::string>(Common::Model::Vars::SCREEN), "Main");
}

void AnalyticsController::ReportOverlay() {
    // "Overlay" here and "Main" in ReportScreen tell the two kinds apart, as both go through the
    // same sink call.
    AnalyticsSink::Instance().SetCurrentScreen(
        Globals::Instance().Get<std::string>(Common::Model::Vars::OVERLAY), "Overlay");
}

// Reads the stored switch, not the sink: after the switch goes on and off again this returns false
// while the sink stays disabled.
bool AnalyticsController::DisableAnalytics() {
    return Switch(Privacy::DISABLE_ANALYTICS);
}
bool AnalyticsController::DisableDeviceStats() {
    return Switch(Privacy::DISABLE_DEVICE_STATS);
}
bool AnalyticsController::LimitUserTracking() {
    return Switch(Privacy::LIMIT_USER_TRACKING);
}
bool AnalyticsController::DisablePerformanceReporting() {
    return Switch(Privacy::DISABLE_PERFORMANCE_REPORTING);
}

} // namespace MERAK::LQ
