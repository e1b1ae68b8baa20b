/*
 * Drives the Brain from the main thread's side against a small content of 30 lessons. Brain::Init
 * starts a worker that ranks the lessons in passes and fills CachedLessons, while the test calls
 * Next and UsedLine; Settle waits for the worker to come to rest. What the passes report is queued
 * and read either raw through GetGlobalVars or, after BrainMessages::Update, from Globals. Checks
 * on the ranking need a Settle first, and the history file is reopened only after Quit.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "accents/accent_data.h"
#include "accents/accents.h"
#include "content/brain.h"
#include "content/cached_lessons.h"
#include "content/commands/industry_commands.h"
#include "content/history.h"
#include "history_fixture.h"
#include "model/globals.h"
#include "shells/shell.h"

namespace MERAK::LQ::Content::test {
namespace {

using Common::Model::Globals;

constexpr double kSettle = 60;

// 30 lessons with words of the lexicon, every third one of the airport industry, the last one locked.
std::string Lessons() {
    const char* texts[] = {"paper clip",    "good morning doctors", "the printer is broken",
                           "my computer",   "quick brown fox",      "I like green tea",
                           "big black dog", "a cold drink",         "black coffee please",
                           "good morning"};
    std::string rows;
    // Each row is id, text, industry, a 0 and the locked flag, separated by tabs. For i = 12 that
    // is l_12, "the printer is broken again", airport, 0, false. Ten rows are of the airport
    // industry (0, 3, up to 27), so the locked l_29 is not one of them.
    for (int i = 0; i < 30; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "l_%02d", i);
        rows += std::string(id) + "\t" + texts[i % 10] + (i >= 10 ? " again" : "") + "\t" +
                (i % 3 == 0 ? "airport" : "") + "\t0\t" + (i == 29 ? "true" : "false") + "\n";
    }
    return rows;
}

class BrainTest : public HistoryFixture {
protected:
    // The lessons and accents are loaded before Accents::Init. The clock reads wallClock_ whenever
    // it is asked, so a test moves time on by changing that member.
    void SetUp() override {
        HistoryFixture::SetUp();
        LoadLessons(Lessons());
        LoadAccents("doc_d\t0.4\t0.9\tdoctors|doctors_no_d\tes\tD\n");
        Accents::Init();
        AccentData::SetClock([this] { return wallClock_; });
    }
    // Quit comes first, so that the worker has ended before the queues are emptied and the hooks
    // are taken away. The clock captures this fixture and has to be unset before the fixture is
    // destroyed.
    void TearDown() override {
        Brain::Quit();
        Brain::GetGlobalVars();
        Brain::GetExceptions();
        Accents::SetPracticeCounter(nullptr);
        AccentData::SetClock(nullptr);
        HistoryFixture::TearDown();
    }
    void StartBrain() {
        Brain::Init();
        ASSERT_TRUE(Brain::Settle(kSettle));
    }
    // How many of the queued variables have this key.
    static int Published(const std::string& key) {
        const auto vars = Brain::GetGlobalVars();
        return static_cast<int>(
            std::count_if(vars.begin(), vars.end(), [&](const auto& v) { return v.first == key; }));
    }

    Common::Model::DateTime wallClock_{637'504'143'670'000'000LL, Common::Model::DateTimeKind::Local};
};

TEST_F(BrainTest, AFreshLearnerGetsAPhraseAtOnceAndTheBestAfterThePass) {
    Brain::Init();
    // The main thread does not wait for the worker: some valid, unlocked phrase comes at once.
    const std::optional<std::string> first = Brain::Next();
    ASSERT_TRUE(first.has_value());
    // The pass may or may not be over here, so the test checks only what holds in both cases:
    // there is a phrase, and it is not the locked one.
    EXPECT_NE(*first, "l_29");
    ASSERT_TRUE(Brain::Settle(kSettle));
    ASSERT_TRUE(Brain::HasNext());
    const auto cached = CachedLessons::MainLessons();
    // 29 of the 30 lessons are unlocked, but the main queue ends up with 20.
    EXPECT_EQ(cached.size(), 20u);
    EXPECT_EQ(Brain::Next(), cached.front().id);
    EXPECT_TRUE(std::is_sorted(cached.begin(), cached.end(),
                               [](const auto& a, const auto& b) { return a.score > b.score; }));

    BrainMessages::Update();
    Globals& globals = Globals::Instance();
    EXPECT_EQ(globals.Get<std::string>("runtime.brain.state"), "IDLE");
    EXPECT_EQ(globals.Get<std::string>("runtime.brain.bg_status"), "DONE");
    EXPECT_GE(globals.Get<double>("runtime.brain.update_time"), 0.0);
    EXPECT_GT(globals.Get<double>("runtime.brain.background_init_time"), 0.0);
    EXPECT_GT(globals.Get<double>("runtime.brain.foreground_init_time"), 0.0);
}

TEST_F(BrainTest, APractisedPhraseGoesToTheBackAndItsUseSurvivesQuitting) {
    StartBrain();
    const std::string first = Brain::Next().value();
    Brain::UsedLine(first);
    ASSERT_TRUE(Brain::Settle(kSettle));
    const std::string second = Brain::Next().value();
    EXPECT_NE(second, first);
    // Used and quit at once: the worker writes the waiting use before it ends.
    Brain::UsedLine(second);
    Brain::Quit();
    EXPECT_EQ(Brain::Count(), 2);
    RecordingReporter reporter;
    HistoryData reopened(History::Content(), History::DBFileName(), reporter);
    EXPECT_FALSE(reporter.Reported("bg_status=INITIALIZING"));
    // The stamp counts uses over all phrases: the first use in a new history gets 2000 and the
    // next 2001, although they are different phrases. GetTimesUsed counts for one phrase, hence
    // the 1.
    EXPECT_EQ(reopened.GetLastUsedCount(reopened.RowOf(first)), 2000);
    EXPECT_EQ(reopened.GetLastUsedCount(reopened.RowOf(second)), 2001);
    EXPECT_EQ(reopened.GetTimesUsed(reopened.RowOf(second)), 1);
}

TEST_F(BrainTest, WakeUpsDuringAPassCollapseIntoOne) {
    StartBrain();
    ASSERT_TRUE(Brain::Settle(kSettle));
    // What earlier passes queued is taken out and dropped here, or it would be counted with the
    // passes below.
    Brain::GetGlobalVars();
    // Holding the main lock keeps the worker out of its pass, however the threads are scheduled, so
    // every wake-up lands while a pass is waiting to run.
    Brain::WithMainLock([] {
        for (int i = 0; i < 50; ++i)
            Brain::Update();
    });
    ASSERT_TRUE(Brain::Settle(kSettle));
    const int passes = Published("update_time");
    // The first wake-up can start a pass that then waits for the lock; the other 49 ask for one
    // more between them. That makes two passes at most, and at least one must follow the updates.
    EXPECT_GE(passes, 1);
    EXPECT_LE(passes, 2);
}

TEST_F(BrainTest, AnAccentTaughtTwentyFivePhrasesAgoIsOfferedAgain) {
    StartBrain();
    Accents::ForceAccent("doc_d");
    Accents::CompleteLesson("doc_d");
    EXPECT_EQ(AccentData::GetPresentedCount("doc_d"), 0);
    wallClock_.ticks += 5LL * 60 * 10'000'000; // five minutes later
    // The text of l_00 is "paper clip", which has no word of doc_d, and repeating one phrase
    // counts each time: 3 uses are too few, 22 more make 25. There is no Settle in between, so the
    // count has to be right as soon as UsedLine returns.
    for (int i = 0; i < 3; ++i)
        Brain::UsedLine("l_00");
    EXPECT_EQ(Accents::GetTriggered(), "");
    for (int i = 3; i < 25; ++i)
        Brain::UsedLine("l_00");
    EXPECT_EQ(Accents::PracticeCount(), 25);
    EXPECT_EQ(Accents::GetTriggered(), "doc_d");
}

TEST_F(BrainTest, ChoosingAnIndustryServesItsPhrasesNext) {
    StartBrain();
    Common::Shells::Shell::RegisterAll(
        {Common::Shells::CommandEntry::Of<Commands::SelectIndustry>("select_industry"),
         Common::Shells::CommandEntry::Of<Commands::ClearIndustry>("clear_industry")});
    // Under the main lock no pass can refill the cache before the hinted phrases are read.
    const auto hinted = Brain::WithMainLock([] {
        Common::Shells::Shell::RunInNewShell("select_industry airport");
        return CachedLessons::MainLessons();
    });
    EXPECT_EQ(Globals::Instance().Get<std::string>("persist.settings.industry"), "airport");
    // Ten lessons are of the airport industry, but the hint brings only 3 of them into the main
    // queue.
    ASSERT_EQ(hinted.size(), 3u);
    for (const auto& lesson : hinted)
        EXPECT_EQ(std::stoi(lesson.id.substr(2)) % 3, 0) << lesson.id;
    ASSERT_TRUE(Brain::Settle(kSettle));
    // The industry's phrases score 4 more, the locked one among them now too.
    EXPECT_EQ(History::Content().lessons.size(), 30u);
    const auto ranked = CachedLessons::MainLessons();
    EXPECT_EQ(std::count_if(ranked.begin(), ranked.end(), [](const auto& l) { return l.id == "l_29"; }), 0)
        << "l_29 is not of the airport industry and stays locked";
    // Emptied after the worker has settled, so that an update_time found at the end comes from a
    // pass that ran after clear_industry.
    Brain::GetGlobalVars();
    Common::Shells::Shell::RunInNewShell("clear_industry");
    EXPECT_EQ(Globals::Instance().Get<std::string>("persist.settings.industry"), "");
    ASSERT_TRUE(Brain::Settle(kSettle));
    EXPECT_GE(Published("update_time"), 1);
}

TEST_F(BrainTest, AnUnopenableHistoryLeavesTheCacheAndRandomPhrases) {
    // A folder where the file should be: the worker cannot open it.
    std::filesystem::create_directories(folder_->path() / "history" / "in the way");
    // The failure is met on the worker, so Init and Next still work on this thread; it shows up
    // only as the EXCEPTION state after BrainMessages::Update.
    Brain::Init();
    ASSERT_TRUE(Brain::Settle(kSettle));
    EXPECT_TRUE(Brain::Next().has_value());
    BrainMessages::Update();
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.brain.state"), "EXCEPTION");
    EXPECT_FALSE(Globals::Instance().Get<std::string>("runtime.brain.background_init_time").empty());
}

} // namespace
} // namespace MERAK::LQ::Content::test
