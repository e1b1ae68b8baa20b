/*
 * Checks that analytics events end up as JSON lines in a file and, when an address is set, as
 * batches posted to a server. AnalyticsController starts the reporting and sends the app and
 * screen events, while other events go straight to the AnalyticsSink singleton. Both depend on the
 * privacy switches in Globals. Addresses must be set before Init(), and whether a switch is set
 * before or after Init() is part of what the tests examine.
 */
#include "services/analytics_controller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/analytics_sink.h"
#include "model/globals.h"
#include "services/loopback_server.h"
#include "services/service_fixture.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::AnalyticsSink;
using tavimo::test::LoopbackServer;

class AnalyticsTest : public tavimo::test::ServiceTest {
protected:
    // The sink is shared by the tests in this process, so it is reset first; otherwise a
    // switch-off or queued events could carry over. With no address, events go to the file alone.
    AnalyticsTest() {
        AnalyticsSink::Instance().Reset();
        for (const char* key :
             {"persist.privacy.disable_analytics", "persist.privacy.disable_device_stats",
              "persist.privacy.disable_tracking", "persist.privacy.disable_performance_reporting"}) {
            Globals::Instance().Set(key, false);
        }
        Globals::Instance().Set(AnalyticsController::ANALYTICS_URL, "");
    }
    // A file that does not exist reads as empty text, so a test can expect "" whether or not the
    // sink created the file.
    std::string Written() {
        std::error_code missing;
        return std::filesystem::exists(folder / "analytics.jsonl")
                   ? tavimo::test::ReadFile(folder / "analytics.jsonl")
                   : "";
    }
};

TEST_F(AnalyticsTest, ScreensAndTheAppOpenAreWrittenAsJsonLines) {
    AnalyticsController::Init();
    AnalyticsController::AppStart();
    Globals::Instance().Set("runtime.screen", "ADAPTIVE");
    AnalyticsController::ReportScreen();
    std::string written = Written();
    ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    // Takes everything after the first line break. The count above ensures that this is one object
    // and its closing line break, which the JSON parser skips as whitespace.
    auto second = nlohmann::json::parse(written.substr(written.find('\n') + 1));
    EXPECT_EQ(second["event"], "screen_view");
    EXPECT_EQ(second["params"]["screen_name"], "ADAPTIVE");
    EXPECT_EQ(second["params"]["screen_class"], "Main");
}

TEST_F(AnalyticsTest, ThePrivacySwitchStopsEveryLineAndStaysOffForTheRun) {
    Globals::Instance().Set("persist.privacy.disable_analytics", true);
    AnalyticsController::Init();
    AnalyticsController::AppStart();
    AnalyticsController::ReportScreen();
    EXPECT_EQ(Written(), "");
    // The switch was on when Init() ran. Turning it off again must not bring reporting back during
    // this run.
    Globals::Instance().Set("persist.privacy.disable_analytics", false);
    AnalyticsController::ReportScreen();
    EXPECT_EQ(Written(), "");
    EXPECT_FALSE(AnalyticsSink::Instance().AnalyticsEnabled());
}

TEST_F(AnalyticsTest, DeviceStatisticsAndTrackingSwitchesTrimWhatIsWritten) {
    AnalyticsController::Init();
    // Set after Init() but before the event, so the switches must be obeyed at the time of
    // writing. The searches cover the whole file.
    Globals::Instance().Set("persist.privacy.disable_device_stats", true);
    Globals::Instance().Set("persist.privacy.disable_tracking", true);
    AnalyticsSink::Instance().SetUserProperty("aff_id", "sponsor-1");
    AnalyticsSink::Instance().LogEvent("app_open");
    std::string written = Written();
    EXPECT_EQ(written.find("device"), std::string::npos) << written;
    EXPECT_EQ(written.find("aff_id"), std::string::npos) << written;
}

TEST_F(AnalyticsTest, TheFileRotatesAtOneMegabyte) {
    AnalyticsController::Init();
    std::string padding(1000, 'x');
    // 1200 events of 1000 characters make at least 1,200,000 bytes, enough to pass the limit.
    for (int i = 0; i < 1200; ++i)
        AnalyticsSink::Instance().LogEvent("pad", {{"text", padding}});
    auto size = std::filesystem::file_size(folder / "analytics.jsonl");
    auto rotated = std::filesystem::file_size(folder / "analytics.jsonl.1");
    EXPECT_LE(size, AnalyticsSink::kRotateBytes);
    EXPECT_LE(rotated, AnalyticsSink::kRotateBytes);
    // The file moves aside when the next line would no longer fit, so it falls short of the limit
    // by less than one line. A line is 1000 characters plus its JSON frame, well within 2000.
    EXPECT_GT(rotated, AnalyticsSink::kRotateBytes - 2000);
}

TEST_F(AnalyticsTest, EventsArePostedInBatchesWhenAnAddressIsSetAndNotWhenSwitchedOff) {
    LoopbackServer server;
    server.On("/events", LoopbackServer::Reply{204, ""});
    Globals::Instance().Set(AnalyticsController::ANALYTICS_URL, server.Url("/events"));
    AnalyticsController::Init();
    AnalyticsController::AppStart();
    // The app_open event and these 19 make 20, which fills one batch and posts it without a flush.
    for (int i = 0; i < 19; ++i)
        AnalyticsSink::Instance().LogEvent("practised");
    ASSERT_TRUE(RunUntil([&] { return server.Requests("/events").size() == 1; }));
    auto batch = nlohmann::json::parse(server.Requests("/events")[0].body);
    EXPECT_EQ(batch["events"].size(), 20u);
    EXPECT_EQ(batch["events"][0]["event"], "app_open");

    // This event starts a new batch and waits. The switch goes on before Flush(), so neither the
    // flush nor the batch's age may post it.
    AnalyticsSink::Instance().LogEvent("waiting");
    Globals::Instance().Set("persist.privacy.disable_analytics", true);
    AnalyticsSink::Instance().Flush();
    RunFrames(400); // well past the batch age
    EXPECT_EQ(server.Requests("/events").size(), 1u);
}

} // namespace
} // namespace MERAK::LQ
