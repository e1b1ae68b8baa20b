/*
 * Follows deep links from their arrival to the variables, stored settings, sales reports and
 * analytics lines they produce. Links enter in three ways: as parameter text handed to DeepLinks,
 * through DeepLinkReceiver, or as a post to LinkInbox that the running loop picks up.
 * DeepLinks::Init() comes before delivery, because it settles whether this is a first run, and
 * that decides whether forced segments are kept. Token values must be masked before a link is
 * stored or logged.
 */
#include "services/deep_links.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/analytics_sink.h"
#include "engine/preference_store.h"
#include "model/globals.h"
#include "model/persistence_storage.h"
#include "services/account_replies.h"
#include "services/deep_link_receiver.h"
#include "services/link_inbox.h"
#include "services/loopback_server.h"
#include "services/service_fixture.h"
#include "services/social_sdk.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Model::TextList;

class DeepLinksTest : public tavimo::test::ServiceTest {
protected:
    // Makes the next Init() count as a first run and clears the segments an earlier test may have
    // left in Globals.
    DeepLinksTest() {
        Globals::Instance().Set(DeepLinkData::Persist::NOT_FIRST_RUN, false);
        Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "");
        Globals::Instance().Set("env.plonket_url", "");
    }
};

TEST_F(DeepLinksTest, ParametersBetweenTheSchemeAndTheQuestionMarkArePublished) {
    DeepLinks::Init();
    // The parameter text is "a=1&b&a=3". The later a=3 replaces a=1, b has no value and becomes
    // "true", and the list names each parameter once. The x=y after the question mark is not
    // published.
    DeepLinks::OnFacebookDeepLinkAdded("scheme://a=1&b&a=3?x=y",
                                       Facebook::ParameterText("scheme://a=1&b&a=3?x=y"));
    auto& globals = Globals::Instance();
    EXPECT_EQ(globals.Get<std::string>("deeplinks.transient.a"), "3");
    EXPECT_EQ(globals.Get<std::string>("deeplinks.transient.b"), "true");
    EXPECT_EQ(globals.Get<TextList>("deeplinks.transient"), (TextList{"a", "b"}));
    // This link gives no parameters, and the list must end up empty rather than keep the names
    // from the link before.
    DeepLinks::OnFacebookDeepLinkAdded("scheme://nothing", Facebook::ParameterText("scheme://nothing"));
    EXPECT_TRUE(globals.Get<TextList>("deeplinks.transient").empty());
}

TEST_F(DeepLinksTest, ParameterNamesCannotReachOutsideTheirPrefix) {
    // A name becomes the last part of a variable key such as "deeplinks.transient.a", so a dot or
    // a slash in it could point to another key. Of the six pairs, those named "../x", "a.b", ""
    // and "c d" are dropped; a hyphen is allowed.
    auto parameters = DeepLinks::LoadData("ok=1&../x=2&a.b=3&=4&c d=5&x-y=6");
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].first, "ok");
    EXPECT_EQ(parameters[1].first, "x-y");
}

TEST_F(DeepLinksTest, TheFirstRunKeepsTheLinksForcedSegmentsAndLaterRunsDoNot) {
    DeepLinks::Init();
    ASSERT_TRUE(DeepLinks::firstRun());
    // %20%3A%20 is " : " in percent encoding, the separator between a segment's name and its
    // value. The setting keeps the encoded text, while the segment takes effect at once and
    // changes the sheet value below.
    DeepLinks::OnFacebookDeepLinkAdded("", "absg=custom_input_demo%20%3A%20directions");
    EXPECT_EQ(Globals::Instance().Get<std::string>(DeepLinkData::Persist::AB_TESTS),
              "custom_input_demo%20%3A%20directions");
    EXPECT_EQ(Globals::Instance().Get<std::string>("sheet.configs.custom_input_demo.value"),
              "Could you tell me the way to the station, please?");

    // The first Init() has recorded that a run took place, so this one is a later run, and the
    // next link must leave the stored segments alone.
    DeepLinks::Init(); // the next start
    EXPECT_FALSE(DeepLinks::firstRun());
    DeepLinks::OnFacebookDeepLinkAdded("", "absg=other%20%3A%20x");
    EXPECT_EQ(Globals::Instance().Get<std::string>(DeepLinkData::Persist::AB_TESTS),
              "custom_input_demo%20%3A%20directions");
}

TEST_F(DeepLinksTest, MalformedForcedSegmentsAreSkippedWithAWarning) {
    // Decodes to "alpha : blue|beta". The bar separates the segments; beta has no " : " and is
    // skipped with one warning, without losing alpha.
    Globals::Instance().Set(DeepLinkData::Persist::AB_TESTS, "alpha%20%3A%20blue%7Cbeta");
    auto forced = DeepLinks::GetABTests();
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced.at("alpha"), "blue");
    EXPECT_EQ(LogLinesWith("Dynamic Link forced ab segment isn't set up correctly: beta").size(), 1u);
}

TEST_F(DeepLinksTest, OpenLinkDeliversIntoTheRunningAppsVariables) {
    DeepLinks::Init();
    // The inbox has to be started before AppRunning() can be true for this folder.
    LinkInbox::Init();
    EXPECT_TRUE(LinkInbox::AppRunning(folder.path()));
    std::string error;
    ASSERT_TRUE(LinkInbox::Post(folder.path(), "tavimo://lesson=7&mode=fast?x=1", &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat((folder / "links").c_str(), &info), 0);
    // st_mode also holds the file type, so the mask leaves the permission bits. The links folder
    // must be open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Post() only hands the link over; the variables appear once the loop has picked it up.
    ASSERT_TRUE(
        RunUntil([] { return Globals::Instance().Get<std::string>("deeplinks.transient.lesson") == "7"; }));
    EXPECT_EQ(Globals::Instance().Get<std::string>("deeplinks.transient.mode"), "fast");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "links") ||
                !std::filesystem::exists(folder / "links" / "x.link"));
}

TEST_F(DeepLinksTest, OpenLinkRefusesOtherLinksAndFoldersOpenToOthers) {
    std::string error;
    // Another scheme, a line break inside the link, a file address and an empty string.
    for (const char* refused : {"https://example.org/", "tavimo://a\nb", "file:///etc/passwd", ""}) {
        EXPECT_FALSE(LinkInbox::Post(folder.path(), refused, &error)) << refused;
    }
    // The right scheme but 9,009 characters, refused for its length.
    EXPECT_FALSE(LinkInbox::Post(folder.path(), "tavimo://" + std::string(9000, 'a'), &error));
    std::filesystem::create_directories(folder / "links");
    // Set with chmod because the umask may have narrowed the mode of the new folder. The refusal
    // must name the mode that is needed.
    chmod((folder / "links").c_str(), 0777);
    EXPECT_FALSE(LinkInbox::Post(folder.path(), "tavimo://a=1", &error));
    EXPECT_NE(error.find("0700"), std::string::npos) << error;
}

TEST_F(DeepLinksTest, LinksAreStoredWithoutTheirTokenAndAnAffiliateBecomesTheSponsor) {
    tavimo::test::LoopbackServer sales;
    sales.On("/sales", tavimo::test::LoopbackServer::Reply{200, "ignored", "text/plain"});
    auto& globals = Globals::Instance();
    globals.Set("env.direct_sales_enabled", "True");
    globals.Set("env.direct_sales_report_url", sales.Url("/sales"));
    globals.Set("env.partner_id", "partner-7");
    // Both start empty, because the original link and the sponsor are taken from the first link
    // that brings them.
    globals.Set(DeepLinkData::Persist::ORIGINAL_LINK, "");
    globals.Set(DeepLinkData::Persist::DIRECT_SALES_SPONSOR, "");
    tavimo::engine::AnalyticsSink::Instance().Reset();
    // The sink is opened by hand here, since AnalyticsController::Init() is not called in this
    // test.
    tavimo::engine::AnalyticsSink::Instance().Open(folder / "analytics.jsonl");
    DeepLinks::Init();

    // %65 is 'e', so the name decodes to "token" and its value must be masked, while the stored
    // query keeps the spelling of the name. The sponsor is stored decoded: shop%2042 becomes "shop
    // 42", and the form body then carries it as shop+42.
    DeepLinkReceiver::Deliver("tavimo://signin?tok%65n=se.cr.et&aff_id=shop%2042");
    EXPECT_EQ(globals.Get<std::string>(DeepLinkData::Persist::ORIGINAL_LINK), "tok%65n=***&aff_id=shop%2042");
    EXPECT_EQ(globals.Get<std::string>(DeepLinkData::Persist::LATEST), "tok%65n=***&aff_id=shop%2042");
    EXPECT_EQ(globals.Get<std::string>(DeepLinkData::Persist::DIRECT_SALES_SPONSOR), "shop 42");
    ASSERT_TRUE(RunUntil([&] { return !sales.Requests("/sales").empty(); }));
    EXPECT_NE(sales.Requests("/sales")[0].body.find("&sponsor=shop+42&"), std::string::npos)
        << sales.Requests("/sales")[0].body;
    EXPECT_NE(sales.Requests("/sales")[0].body.find("&event=install"), std::string::npos);
    EXPECT_NE(tavimo::test::ReadFile(folder / "analytics.jsonl")
                  .find(R"("event":"user_property","params":{"name":"aff_id","value":"shop 42"})"),
              std::string::npos);

    // A later link moves only the latest query; a sponsor id with a line break is not taken.
    DeepLinkReceiver::Deliver("tavimo://open?page=stats&aff_id=bad%0Aid");
    EXPECT_EQ(globals.Get<std::string>(DeepLinkData::Persist::ORIGINAL_LINK), "tok%65n=***&aff_id=shop%2042");
    EXPECT_EQ(globals.Get<std::string>(DeepLinkData::Persist::LATEST), "page=stats&aff_id=bad%0Aid");
    EXPECT_EQ(globals.Get<std::string>(DeepLinkData::Persist::DIRECT_SALES_SPONSOR), "shop 42");
    // Allows time for a second report; the refused sponsor id must not cause one.
    RunFrames(3);
    EXPECT_EQ(sales.Requests("/sales").size(), 1u);

    // Puts the settings on disk, so that the search for the token covers the stored file as well
    // as the variables.
    Common::Model::PersistenceStorage::Instance().Commit();
    std::string stored = tavimo::test::ReadFile(folder / "preferences");
    EXPECT_NE(stored.find("persist.deeplinks.latest page=stats"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("se.cr.et"), std::string::npos);
    EXPECT_TRUE(LogLinesWith("se.cr.et").empty()) << AllLog();
    globals.Set("env.direct_sales_enabled", "");
}

TEST(MaskToken, HidesEveryTokenValueHoweverItsNameIsWritten) {
    // A name counts as a token only if the whole of it, once percent-decoded, is "token", so
    // mytoken and token_hint stay as they are. It may stand at the start of the text or after '?',
    // '&' or '/'. The masked value ends at '&', '#', a space or the end of the text.
    const std::pair<const char*, const char*> cases[] = {
        {"tavimo://x?token=abc&b=1", "tavimo://x?token=***&b=1"},
        {"token=a.b.c", "token=***"},
        {"a=1&tok%65n=abc#frag", "a=1&tok%65n=***#frag"},
        {"mytoken=abc&token_hint=x", "mytoken=abc&token_hint=x"},
        {"tavimo://signin/token=abc def", "tavimo://signin/token=*** def"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(MaskToken(text), masked) << text;
}

TEST_F(DeepLinksTest, AchievementsReachTheAnalyticsFile) {
    tavimo::engine::AnalyticsSink::Instance().Reset();
    tavimo::engine::AnalyticsSink::Instance().Open(folder / "analytics.jsonl");
    Facebook::LogAchievement("Completed 100 phrases");
    Facebook::LogCompletedTutorial();
    // Read straight after the calls, so each event must reach the file without a flush. The
    // comparisons are on raw text, which fixes the order of the fields and the number format 0.0
    // as well.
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
