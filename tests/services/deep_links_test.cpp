#include "services/deep_links.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/analytics_sink.h"
#include "engine/preference_store.h"
#include "model/globals.h"
#include "services/link_inbox.h"
#include "services/service_fixture.h"
#include "services/social_sdk.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Model::TextList;

class DeepLinksTest : public tavimo::test::ServiceTest {
protected:
    DeepLinksTest() {
        Globals::Instance().Set(DeepLinkData::Persist::NOT_FIRST_RUN, false);
        Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "");
        Globals::Instance().Set("env.plonket_url", "");
    }
};

TEST_F(DeepLinksTest, ParametersBetweenTheSchemeAndTheQuestionMarkArePublished) {
    DeepLinks::Init();
    DeepLinks::OnFacebookDeepLinkAdded("scheme://a=1&b&a=3?x=y",
                                       Facebook::ParameterText("scheme://a=1&b&a=3?x=y"));
    auto& globals = Globals::Instance();
    EXPECT_EQ(globals.Get<std::string>("deeplinks.transient.a"), "3");
    EXPECT_EQ(globals.Get<std::string>("deeplinks.transient.b"), "true");
    EXPECT_EQ(globals.Get<TextList>("deeplinks.transient"), (TextList{"a", "b"}));
    DeepLinks::OnFacebookDeepLinkAdded("scheme://nothing", Facebook::ParameterText("scheme://nothing"));
    EXPECT_TRUE(globals.Get<TextList>("deeplinks.transient").empty());
}

TEST_F(DeepLinksTest, ParameterNamesCannotReachOutsideTheirPrefix) {
    auto parameters = DeepLinks::LoadData("ok=1&../x=2&a.b=3&=4&c d=5&x-y=6");
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].first, "ok");
    EXPECT_EQ(parameters[1].first, "x-y");
}

TEST_F(DeepLinksTest, TheFirstRunKeepsTheLinksForcedSegmentsAndLaterRunsDoNot) {
    DeepLinks::Init();
    ASSERT_TRUE(DeepLinks::firstRun());
    DeepLinks::OnFacebookDeepLinkAdded("", "absg=custom_input_demo%20%3A%20directions");
    EXPECT_EQ(Globals::Instance().Get<std::string>(DeepLinkData::Persist::AB_TESTS),
              "custom_input_demo%20%3A%20directions");
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.configs.custom_input_demo.value"),
              "Could you tell me the way to the station, please?");

    DeepLinks::Init(); // the next start
    EXPECT_FALSE(DeepLinks::firstRun());
    DeepLinks::OnFacebookDeepLinkAdded("", "absg=other%20%3A%20x");
    EXPECT_EQ(Globals::Instance().Get<std::string>(DeepLinkData::Persist::AB_TESTS),
              "custom_input_demo%20%3A%20directions");
}

TEST_F(DeepLinksTest, MalformedForcedSegmentsAreSkippedWithAWarning) {
    Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "alpha%20%3A%20blue%7Cbeta");
    auto forced = DeepLinks::GetABTests();
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced.at("alpha"), "blue");
    EXPECT_EQ(LogLinesWith("Dynamic Link forced ab segment isn't set up correctly: beta").size(), 1u);
}

TEST_F(DeepLinksTest, OpenLinkDeliversIntoTheRunningAppsVariables) {
    DeepLinks::Init();
    LinkInbox::Init();
    EXPECT_TRUE(LinkInbox::AppRunning(folder.path()));
    std::string error;
    ASSERT_TRUE(LinkInbox::Post(folder.path(), "tavimo://lesson=7&mode=fast?x=1", &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat((folder / "links").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(
        RunUntil([] { return Globals::Instance().Get<std::string>("deeplinks.transient.lesson") == "7"; }));
    EXPECT_EQ(Globals::Instance().Get<std::string>("deeplinks.transient.mode"), "fast");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "links") ||
                !std::filesystem::exists(folder / "links" / "x.link"));
}

TEST_F(DeepLinksTest, OpenLinkRefusesOtherLinksAndFoldersOpenToOthers) {
    std::string error;
    for (const char* refused : {"https://example.org/", "tavimo://a\nb", "file:///etc/passwd", ""}) {
        EXPECT_FALSE(LinkInbox::Post(folder.path(), refused, &error)) << refused;
    }
    EXPECT_FALSE(LinkInbox::Post(folder.path(), "tavimo://" + std::string(9000, 'a'), &error));
    std::filesystem::create_directories(folder / "links");
    chmod((folder / "links").c_str(), 0777);
    EXPECT_FALSE(LinkInbox::Post(folder.path(), "tavimo://a=1", &error));
    EXPECT_NE(error.find("0700"), std::string::npos) << error;
}

TEST_F(DeepLinksTest, AchievementsReachTheAnalyticsFile) {
    tavimo::engine::AnalyticsSink::Instance().Reset();
    tavimo::engine::AnalyticsSink::Instance().Open(folder / "analytics.jsonl");
    Facebook::LogAchievement("Completed 100 phrases");
    Facebook::LogCompletedTutorial();
    std::string written = tavimo::test::ReadFile(folder / "analytics.jsonl");
    EXPECT_NE(
        written.find(
            R"("event":"fb_mobile_achievement_unlocked","params":{"value":0.0,"fb_description":"Completed 100 phrases"})"),
        std::string::npos)
        << written;
    EXPECT_NE(
        written.find(R"("event":"fb_mobile_tutorial_completion","params":{"value":0.0,"fb_success":"1"})"),
        std::string::npos)
        << written;
}

} // namespace
} // namespace MERAK::LQ
