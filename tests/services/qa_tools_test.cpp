/*
 * Checks the QA tools from the log store up to the view that shows it: the bounded log, the
 * password unlock, content reports, the corner-tap sequence and the rows of the log view. The log,
 * the globals and the object tree are shared by the whole process, so tests clear the log, set the
 * globals they rely on and destroy the objects they create. Reports go to a LoopbackServer, and
 * time passes only through the fixture's manual clock as frames are run.
 */
#include "services/qa_tools.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/object_tree.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/widget.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "services/loopback_server.h"
#include "services/qa_debug_monitor.h"
#include "services/qa_log.h"
#include "services/qa_log_view.h"
#include "services/service_fixture.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::LogType;
using tavimo::test::LoopbackServer;

class QALogTest : public ::testing::Test {
protected:
    // The log is static and would otherwise carry entries over from an earlier test.
    void SetUp() override { QALog::Clear(); }
};

TEST_F(QALogTest, EmptyThenNewestFirst) {
    EXPECT_EQ(QALog::Count(), 0);
    EXPECT_EQ(QALog::Get(0).message, "");
    // Id is the number the next entry will get. It is read here because it need not start at 0
    // after Clear: "one" takes first, "two" takes first + 1, and Id then stands at first + 2.
    int first = QALog::Id();
    QALog::HandleLog("one", "", LogType::Log);
    QALog::HandleLog("two", "at x", LogType::Error);
    EXPECT_EQ(QALog::Count(), 2);
    EXPECT_EQ(QALog::Id(), first + 2);
    EXPECT_EQ(QALog::Get(0).message, "two");
    // The size counts both texts: "two" has 3 characters and "at x" has 4. With the 3 of "one",
    // the whole log comes to 10.
    EXPECT_EQ(QALog::Get(0).size, 7);
    EXPECT_EQ(QALog::Get(0).logType, LogType::Error);
    EXPECT_EQ(QALog::Get(1).message, "one");
    EXPECT_EQ(QALog::Get(1).id, first);
    EXPECT_EQ(QALog::Size(), 10);
}

TEST_F(QALogTest, HoldsAtMost999AndDropsTheOldestFirst) {
    for (int i = 0; i < 999; ++i)
        QALog::HandleLog(std::to_string(i), "", LogType::Log);
    EXPECT_EQ(QALog::Count(), 999);
    // Entries "0" to "998" fill the log. This one is the thousandth, so "0" goes and the oldest
    // left, at index 998, is "1".
    QALog::HandleLog("999", "", LogType::Log);
    EXPECT_EQ(QALog::Count(), 999);
    EXPECT_EQ(QALog::Get(0).message, "999");
    EXPECT_EQ(QALog::Get(998).message, "1");
}

TEST_F(QALogTest, TheCharacterLimitDropsOldEntriesAndAnOversizedOneEmptiesTheRing) {
    QALog::HandleLog(std::string(200000, 'a'), "", LogType::Log);
    // 200000 + 60000 = 260000 characters are over the limit, so the first entry is dropped and the
    // 60000 stay. The 250001 further down are too many on their own: the older entry goes and the
    // new one is not kept either.
    QALog::HandleLog(std::string(60000, 'b'), "", LogType::Log);
    EXPECT_EQ(QALog::Count(), 1);
    EXPECT_EQ(QALog::Get(0).message[0], 'b');
    QALog::HandleLog(std::string(250001, 'c'), "", LogType::Log);
    EXPECT_EQ(QALog::Count(), 0);
    EXPECT_EQ(QALog::Size(), 0);
    // Characters, not bytes: "é" is one.
    QALog::HandleLog("\xC3\xA9", "", LogType::Log);
    EXPECT_EQ(QALog::Get(0).size, 1);
}

TEST_F(QALogTest, EveryEngineLogLineArrives) {
    QALog::Init();
    // What reaches stderr is set apart from what reaches the QA log: the warning must arrive
    // although the stderr threshold is above it.
    tavimo::engine::SetStderrThreshold(LogType::Exception);
    tavimo::engine::LogWarning("QA log receives this");
    EXPECT_EQ(QALog::Get(0).message, "QA log receives this");
    EXPECT_EQ(QALog::Get(0).logType, LogType::Warning);
}

class QAToolsTest : public tavimo::test::ServiceTest {
protected:
    QAToolsTest() {
        auto& globals = Globals::Instance();
        globals.Set("env.qa", false);
        globals.Set(QATools::SALT_SETTING, "abcdefghijklm");
        // The stored hash is that of the salt followed directly by the password, "abcdefghijklm" +
        // "opensesame", in 1000 rounds. Changing the salt, the password or the number of rounds
        // means computing it anew.
        globals.Set(QATools::UNLOCK_HASH_SETTING, QATools::GetMD5("abcdefghijklmopensesame", 1000));
        // Members are built before the constructor's body runs, so the server is already listening
        // and its port is known here.
        globals.Set(QATools::REPORT_URL_SETTING, server.Url("/report"));
        QATools::Init();
    }
    QATools::Report_State ReportState() {
        return Globals::Instance().Get<QATools::Report_State>(QATools::REPORT_STATE);
    }

    LoopbackServer server;
};

TEST_F(QAToolsTest, TheIteratedDigestMatchesItsDefinition) {
    EXPECT_EQ(QATools::CalculateMD5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
    std::string h;
    // Each round hashes the input followed by the previous round's digest text. The first round
    // has no digest yet, so it hashes "xy" alone, the second "xy" + the first digest, and so on.
    for (int i = 0; i < 3; ++i)
        h = QATools::CalculateMD5Hash("xy" + h);
    EXPECT_EQ(QATools::GetMD5("xy", 3), h);
}

TEST_F(QAToolsTest, OnlyTheRightPasswordUnlocksAndTheFieldIsClearedEitherWay) {
    int resets = 0;
    // The callback refers to the local counter, and the dispatcher outlives this test, so the
    // listener has to be removed before the function returns.
    auto counter = Globals::BlindOnChange(Common::Model::ListenerOwner::Plain(this),
                                          Common::Model::ListenerKey(1), [&] { ++resets; });
    Common::Model::Dispatcher::Instance().AddListener(QATools::UNLOCK_PASSWORD, counter);
    // The space makes this a different password, so env.qa must stay false.
    Globals::Instance().Set(QATools::UNLOCK_PASSWORD, "open sesame");
    QATools::TryUnlock();
    EXPECT_FALSE(Globals::Instance().Get<bool>("env.qa"));
    Globals::Instance().Set(QATools::UNLOCK_PASSWORD, "opensesame");
    QATools::TryUnlock();
    EXPECT_TRUE(Globals::Instance().Get<bool>("env.qa"));
    EXPECT_EQ(resets, 2);
    Common::Model::Dispatcher::Instance().RemoveListener(QATools::UNLOCK_PASSWORD, counter);
}

TEST_F(QAToolsTest, AReportIsPostedAndItsOutcomeShowsForFiveSeconds) {
    server.On("/report", LoopbackServer::Reply{200, "ok", "text/plain"});
    QATools::ReportContent("general_0042");
    // The state changes within the call itself, before a frame has run.
    EXPECT_EQ(ReportState(), QATools::Report_State::SENDING);
    ASSERT_TRUE(RunUntil([&] { return ReportState() == QATools::Report_State::SUCCESS; }));
    double shown = loop.Time();
    ASSERT_TRUE(RunUntil([&] { return ReportState() == QATools::Report_State::DONE; }));
    // Frames step the clock by 0.1 s, so a change is seen up to one frame away from when it was
    // due; 0.11 allows for that step and a little rounding.
    EXPECT_GE(loop.Time() - shown, QATools::kReportOutcomeSeconds - 0.11);
    auto posted = server.Requests("/report");
    ASSERT_EQ(posted.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the body
    // begins; the device id after it varies.
    EXPECT_EQ(posted[0].body.rfind("content_id=general_0042&device_id=", 0), 0u) << posted[0].body;
    EXPECT_NE(posted[0].body.find("&environment="), std::string::npos);
    EXPECT_FALSE(LogLinesWith("Reporting content: general_0042").empty());
}

TEST_F(QAToolsTest, AFailedOrUnaddressedReportShowsAnError) {
    server.On("/report", LoopbackServer::Reply{500, "no", "text/plain"});
    QATools::ReportContent("x");
    ASSERT_TRUE(RunUntil([&] { return ReportState() == QATools::Report_State::ERROR; }));
    EXPECT_FALSE(LogLinesWith("Couldn't submit report: HTTP 500").empty()) << AllLog();
    ASSERT_TRUE(RunUntil([&] { return ReportState() == QATools::Report_State::DONE; }));

    // With no address, the error is there at once, without a frame, and nothing is sent: the
    // server still holds just the one request from the first half.
    Globals::Instance().Set(QATools::REPORT_URL_SETTING, "");
    QATools::ReportContent("y");
    EXPECT_EQ(ReportState(), QATools::Report_State::ERROR);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(QAToolsTest, TheCornerSequenceOnTheAccountScreenOpensTheUnlockInput) {
    auto& object = tavimo::engine::ObjectTree::Instance().CreateObject("QADebugMonitor");
    std::shared_ptr<QADebugMonitor> monitor = object.AddComponent<QADebugMonitor>();
    const float w = 1000, h = 500;
    // On a 1000 by 500 screen, the points 10 units in from the edges fall in zones 0 to 3 and the
    // centre in none, which is -1.
    EXPECT_EQ(monitor->GetZone(10, 10, w, h), 0);
    EXPECT_EQ(monitor->GetZone(10, 490, w, h), 1);
    EXPECT_EQ(monitor->GetZone(990, 490, w, h), 2);
    EXPECT_EQ(monitor->GetZone(990, 10, w, h), 3);
    EXPECT_EQ(monitor->GetZone(500, 250, w, h), -1);
    // Indexed by zone number: tap(2) presses (990, 490), the point checked above to lie in zone 2.
    const float zoneX[] = {10, 10, 990, 990}, zoneY[] = {10, 490, 490, 10};
    auto tap = [&](int zone) { monitor->OnPointerPressed(zoneX[zone], zoneY[zone], w, h); };

    Globals::Instance().Set(QATools::UNLOCK_INPUT, false);
    Globals::Instance().Set("runtime.screen", "ADAPTIVE");
    // The full, correct sequence is tapped, so only the screen can be what keeps the input closed.
    for (int zone : QADebugMonitor::sequence)
        tap(zone);
    EXPECT_FALSE(Globals::Instance().Get<bool>(QATools::UNLOCK_INPUT)); // not on the account screen

    Globals::Instance().Set("runtime.screen", "ACCOUNT");
    tap(QADebugMonitor::sequence[0]);
    tap(QADebugMonitor::sequence[1]);
    monitor->OnPointerPressed(500, 250, w, h); // outside the corners: the sequence restarts
    EXPECT_EQ(monitor->current(), 0);
    tap(QADebugMonitor::sequence[0]);
    Globals::Instance().Set("runtime.screen", "ADAPTIVE");
    Globals::Instance().Set("runtime.screen", "ACCOUNT"); // leaving and coming back restarts it too
    EXPECT_EQ(monitor->current(), 0);
    for (int zone : QADebugMonitor::sequence)
        tap(zone);
    EXPECT_TRUE(Globals::Instance().Get<bool>(QATools::UNLOCK_INPUT));
    // Completing the sequence also puts the position back to 0, so it has to be tapped in full
    // again.
    EXPECT_EQ(monitor->current(), 0);
    object.Destroy();
}

TEST(QALogViewRows, ColourByLevelAndTabsAsFourSpaces) {
    // Exceptions take the colour of warnings, not that of errors, and plain log lines get no
    // colour tag at all.
    const std::pair<LogType, const char*> cases[] = {
        {LogType::Error, "[CC0000]a    b[-]"},
        {LogType::Assert, "[CCCC00]a    b[-]"},
        {LogType::Warning, "[CCCC00]a    b[-]"},
        {LogType::Exception, "[CCCC00]a    b[-]"},
        {LogType::Log, "a    b"},
    };
    for (const auto& [type, shown] : cases)
        EXPECT_EQ(QALogView::RowText("a\tb", type), shown) << static_cast<int>(type);
}

class QALogViewTest : public tavimo::test::ServiceTest {
protected:
    QALogViewTest() { tavimo::engine::ui::RegisterUiComponents(); }
};

TEST_F(QALogViewTest, ShowsTheNewestEntriesUpToItsMaximumAndRebuildsOnlyOnChange) {
    QALog::Clear();
    auto& table = tavimo::engine::ObjectTree::Instance().CreateObject("Log");
    table.AddComponent<tavimo::engine::ui::Widget>();
    std::shared_ptr<QALogView> view = table.AddComponent<QALogView>();
    // Three lines are logged below, so with room for two the rows are "third" and then "second".
    view->max = 2;
    RunFrames(1);
    EXPECT_TRUE(table.Children().empty()); // an empty log has no rows
    for (const char* line : {"first", "second", "third"})
        QALog::HandleLog(line, "", LogType::Log);
    RunFrames(1);
    std::vector<tavimo::engine::GameObject*> rows = table.Children();
    ASSERT_EQ(rows.size(), 2u);
    // Rows are named by their index in the log, so "0" is the newest entry.
    EXPECT_EQ(rows[0]->Name(), "0");
    EXPECT_EQ(rows[0]->FindChild("Message")->GetComponent<tavimo::engine::ui::Label>()->Text(),
              QALog::Get(0).message);
    EXPECT_EQ(view->id(), QALog::Id());
    RunFrames(2);
    // This compares object pointers, not texts, so it tells kept rows from new ones that show the
    // same words.
    EXPECT_EQ(table.Children(), rows); // nothing new: the same rows
    table.Destroy();
}

} // namespace
} // namespace MERAK::LQ
