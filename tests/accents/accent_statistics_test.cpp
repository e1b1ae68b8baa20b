/*
 * Drives the accent statistics with hand-made outcomes instead of speech and checks what is
 * stored, published to the globals and saved to disk. A test commits outcomes or forces an accent
 * through Accents, then reads the effect back through AccentData and the variables under
 * "runtime.accents.". Time and practice are under the test's control: Advance and now_ move the
 * clock, and practiced_ is what the practice counter returns. A catalogue takes effect in two
 * steps, LoadAccents for the sheet and then InitCatalogue, which also reads the statistics file,
 * so tests of restarts and of damaged files repeat the second step.
 */
#include <set>

#include <gtest/gtest.h>

#include "accent_fixture.h"
#include "accents/accent_data.h"
#include "accents/accent_data_file.h"
#include "accents/accents.h"
#include "model/globals.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::DateTime;
using Common::Model::Globals;
using Type = AccentResultType;

// Wraps each outcome in an entry of its own holding a single result, so one commit can carry a
// whole sequence for one accent, in the order given.
AccentResults Outcomes(const std::string& id, std::initializer_list<Type> types) {
    AccentResults results;
    for (Type type : types)
        results.push_back({AccentResult{id, type, 0, 0}});
    return results;
}

// Variables of one accent in the order they were created.
std::vector<std::string> PublishedKeys(const std::string& id) {
    std::vector<std::string> keys;
    // The closing dot keeps an id such as "a1" from also matching the variables of "a10".
    const std::string prefix = "runtime.accents." + id + ".";
    for (const std::string& key : Globals::Instance().List()) {
        if (key.starts_with(prefix)) keys.push_back(key.substr(prefix.size()));
    }
    return keys;
}

// Gives each test three accents: a_ and b_ with a reachable threshold, and certain_ with a
// threshold of 1.
class AccentStatisticsTest : public AccentFixture {
protected:
    void SetUp() override {
        AccentFixture::SetUp();
        // The lambda reads a member of this fixture, so TearDown has to take the counter away
        // before the object is destroyed.
        Accents::SetPracticeCounter([this] { return practiced_; });
        // Each test gets its own ids, so variables published by an earlier test never show here.
        const std::string n = std::to_string(++serial_);
        a_ = "a" + n;
        b_ = "b" + n;
        certain_ = "certain" + n;
        // The first number is the share of accented outcomes needed to trigger, the second the
        // weight the old share keeps once outcomes decay. The words follow, then the dialects,
        // which a_ has two of.
        LoadAccents(a_ + "\t0.4\t0.9\thouse|house_no_h\tes,fr\tA\n" + b_ +
                    "\t0.4\t0.9\tvery|very_v_b\tes\tB\n" + certain_ + "\t1\t0.9\tvisit|visit_v_b\tde\tC\n");
        InitCatalogue();
    }
    void TearDown() override {
        Accents::SetPracticeCounter(nullptr);
        AccentFixture::TearDown();
    }

    // Stands for the number of phrases practised so far; records store it beside the time.
    std::int32_t practiced_ = 0;
    std::string a_, b_, certain_;
    static inline int serial_ = 0;
};

TEST_F(AccentStatisticsTest, AFreshInstallKnowsNothingAndPublishesNothing) {
    EXPECT_EQ(AccentData::GetPercent(a_), 0.0f);
    EXPECT_EQ(AccentData::GetCoverage(a_), 0);
    EXPECT_FALSE(AccentData::GetTriggered(a_));
    EXPECT_TRUE(AccentData::ContainsDialect(a_, "fr"));
    EXPECT_FALSE(AccentData::ContainsDialect(b_, "fr"));
    // Loading the catalogue alone creates no variables; the first committed outcome does.
    EXPECT_TRUE(PublishedKeys(a_).empty());
    EXPECT_FALSE(AccentData::Dirty());
    EXPECT_EQ(Accents::GetTriggered(), "");
}

TEST_F(AccentStatisticsTest, TenAccentedOutcomesTriggerAtTheTenth) {
    practiced_ = 7;
    for (int i = 1; i <= 9; ++i) {
        Accents::CommitResults(Outcomes(a_, {Type::ACCENTED}));
        // The share is already 1 after the first outcome, far above 0.4, so it is the coverage
        // that holds the trigger back until the tenth.
        EXPECT_EQ(AccentData::GetPercent(a_), 1.0f);
        EXPECT_FALSE(AccentData::GetTriggered(a_)) << i;
    }
    Accents::CommitResults(Outcomes(a_, {Type::ACCENTED}));
    EXPECT_TRUE(AccentData::GetTriggered(a_));
    EXPECT_EQ(AccentData::Get(a_)->firstTriggered, (AccentData::TimeRecord{7, Now()}));
    EXPECT_EQ(Globals::Instance().Get<bool>("runtime.accents." + a_ + ".triggered"), true);

    // An accent whose threshold is 1 never triggers, even forced.
    for (int i = 0; i < 10; ++i)
        Accents::CommitResults(Outcomes(certain_, {Type::ACCENTED}));
    // Coverage is ten and every outcome was accented, so only the threshold can be what stops this
    // trigger.
    EXPECT_EQ(AccentData::GetCoverage(certain_), 10);
    EXPECT_FALSE(AccentData::GetTriggered(certain_));
    Accents::ForceAccent(certain_);
    EXPECT_FALSE(AccentData::GetTriggered(certain_));
}

TEST_F(AccentStatisticsTest, OutcomesAverageEvenlyThenDecay) {
    // Five accented and five correct among inconclusive ones: the mean of the ten decisive outcomes.
    Accents::CommitResults(Outcomes(a_, {Type::ACCENTED, Type::ACCENTED, Type::CORRECT, Type::INCONLUSIVE,
                                         Type::NONE, Type::ACCENTED, Type::CORRECT, Type::ACCENTED,
                                         Type::CORRECT, Type::ACCENTED, Type::CORRECT, Type::CORRECT}));
    EXPECT_EQ(AccentData::GetCoverage(a_), 10); // the inconclusive and the none did not count
    EXPECT_NEAR(AccentData::GetPercent(a_), 0.5f, 1e-6);
    EXPECT_TRUE(AccentData::GetTriggered(a_));
    // From now on the old share keeps the weight 0.9.
    Accents::CommitResults(Outcomes(a_, {Type::CORRECT}));
    // 0.9 * 0.5 + 0.1 * 0 = 0.45: a correct outcome adds nothing, so the share just shrinks by a
    // tenth.
    EXPECT_NEAR(AccentData::GetPercent(a_), 0.45f, 1e-6);
    Accents::CommitResults(Outcomes(a_, {Type::CORRECT}));
    // 0.9 * 0.45 = 0.405, still just above the threshold of 0.4, so the accent stays triggered.
    EXPECT_NEAR(AccentData::GetPercent(a_), 0.405f, 1e-6);
    EXPECT_TRUE(AccentData::GetTriggered(a_));
    // Falling below the threshold fixes the accent.
    practiced_ = 30;
    Accents::CommitResults(Outcomes(a_, {Type::CORRECT}));
    // 0.9 * 0.405 = 0.3645 is the first share below 0.4; the fix is recorded with the practice
    // count of that moment.
    EXPECT_NEAR(AccentData::GetPercent(a_), 0.3645f, 1e-6);
    EXPECT_FALSE(AccentData::GetTriggered(a_));
    EXPECT_EQ(AccentData::Get(a_)->lastFixed.count, 30);
    // A null result must be accepted; the call only has to return.
    Accents::CommitResults(nullptr);
}

TEST_F(AccentStatisticsTest, RecordsArePublishedWholeInTheirOrder) {
    // A single outcome changes few of the fields, yet the complete record has to appear.
    Accents::CommitResults(Outcomes(b_, {Type::CORRECT}));
    const std::vector<std::string> expected{"id",
                                            "percent",
                                            "coverage",
                                            "triggered",
                                            "lastShown.count",
                                            "lastShown.time",
                                            "firstTriggered.count",
                                            "firstTriggered.time",
                                            "lastIgnored.count",
                                            "lastIgnored.time",
                                            "lastTaught.count",
                                            "lastTaught.time",
                                            "lastFixed.count",
                                            "lastFixed.time"};
    EXPECT_EQ(PublishedKeys(b_), expected);
    EXPECT_EQ(Globals::Instance().Get<std::string>("runtime.accents." + b_ + ".id"), b_);
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>("runtime.accents." + b_ + ".coverage"), 1);
}

TEST_F(AccentStatisticsTest, TheLeastRecentlyPresentedThenStrongestAccentIsTaught) {
    for (const std::string& id : {a_, b_})
        Accents::ForceAccent(id);
    // Forcing sets shares of its own, so they are overwritten here to make the comparison depend
    // on known values.
    AccentData::SetPercent(a_, 0.6f);
    AccentData::SetPercent(b_, 0.8f);
    EXPECT_EQ(Accents::GetTriggered(), b_);
    AccentData::SetPercent(b_, 0.6f);
    EXPECT_EQ(Accents::GetTriggered(), a_); // equal: the first in sheet order

    // Teaching a at count 100 prefers b (presented at 0) from then on.
    practiced_ = 100;
    Accents::CompleteLesson(a_);
    EXPECT_EQ(AccentData::GetPresentedCount(a_), 100);
    EXPECT_EQ(AccentData::GetPresentedTime(a_), Now());
    // The shares are still equal and a_ comes first in the sheet, so b_ can win only by its lower
    // presented count.
    EXPECT_EQ(Accents::GetTriggered(), b_);
}

TEST_F(AccentStatisticsTest, ARecentlyTaughtAccentWaitsForTimeOrPhrases) {
    Accents::ForceAccent(a_);
    practiced_ = 50;
    Accents::CompleteLesson(a_);
    struct Case {
        double minutes;
        int phrases;
        bool offered;
    };
    // Either condition is enough: 11 minutes pass with 3 phrases, and 20 phrases pass after 5
    // minutes, while 19 do not.
    const Case cases[] = {{5, 3, false}, {5, 25, true}, {11, 3, true}, {5, 19, false}, {5, 20, true}};
    const DateTime taught = Now();
    for (const Case& c : cases) {
        // Going back to the moment of teaching keeps the minutes of one case from adding to the
        // next.
        now_ = taught;
        Advance(c.minutes * 60);
        practiced_ = 50 + c.phrases;
        EXPECT_EQ(Accents::GetTriggered(), c.offered ? a_ : "")
            << c.minutes << " min, " << c.phrases << " phrases";
    }
    // Only the chosen accent is tested for recency: b, presented at a lower count but just now, is
    // chosen and refused, although a (taught 11 minutes ago) would pass.
    now_ = taught;
    Advance(11 * 60);
    Accents::ForceAccent(b_);
    AccentData::SetTaught(b_, 40);
    // That is 13 phrases after b_ was taught at 40, short of the 20 needed.
    practiced_ = 53;
    EXPECT_EQ(Accents::GetTriggered(), "");
}

TEST_F(AccentStatisticsTest, RemovingAnAccentKeepsItsCoverage) {
    Accents::ForceAccent(a_);
    EXPECT_TRUE(AccentData::GetTriggered(a_));
    Accents::RemoveAccent(a_);
    EXPECT_FALSE(AccentData::GetTriggered(a_));
    EXPECT_EQ(AccentData::GetPercent(a_), 0.0f);
    // No outcome was committed, so these ten come from ForceAccent, and removal resets the share
    // without touching them.
    EXPECT_EQ(AccentData::GetCoverage(a_), 10);
}

TEST_F(AccentStatisticsTest, ChangesAreSavedAtMostEveryFiveSeconds) {
    Accents::CommitResults(Outcomes(a_, {Type::ACCENTED}));
    EXPECT_TRUE(AccentData::Dirty());
    AccentData::Update();
    EXPECT_FALSE(std::filesystem::exists(AccentData::FileName())); // killed now, the change is lost
    // Exactly five seconds is not yet enough; the further 0.1 below takes the wait past the limit.
    Advance(5);
    AccentData::Update();
    EXPECT_FALSE(std::filesystem::exists(AccentData::FileName()));
    Advance(0.1);
    AccentData::Update();
    EXPECT_TRUE(std::filesystem::exists(AccentData::FileName()));
    EXPECT_FALSE(AccentData::Dirty());

    // SetCoverage alone does not make the store dirty.
    AccentData::SetCoverage(a_, 4);
    EXPECT_FALSE(AccentData::Dirty());
}

TEST_F(AccentStatisticsTest, AFailedSaveStaysDirtyAndIsRetried) {
    std::filesystem::create_directories(AccentData::FileName()); // a folder where the file belongs
    Accents::CommitResults(Outcomes(a_, {Type::ACCENTED}));
    Advance(6);
    AccentData::Update();
    EXPECT_TRUE(AccentData::Dirty());
    // This succeeds only on an empty folder, so the failed save must not have left anything
    // inside.
    std::filesystem::remove(AccentData::FileName());
    // The clock has not moved since the failure: a retry does not wait another five seconds.
    AccentData::Update(); // the next frame tries again
    EXPECT_FALSE(AccentData::Dirty());
    EXPECT_TRUE(std::filesystem::exists(AccentData::FileName()));
}

TEST_F(AccentStatisticsTest, StatisticsSurviveARestartWhileTheSheetDecidesWhichAccentsExist) {
    practiced_ = 12;
    Accents::ForceAccent(a_);
    Accents::CommitResults(Outcomes(b_, {Type::CORRECT, Type::ACCENTED}));
    // Taken by value, because the catalogue is initialised again before the comparison.
    const AccentData::AccentRecord savedA = *AccentData::Get(a_);
    ASSERT_TRUE(AccentData::Save());

    // The next version drops b, adds d, and moves a to another dialect.
    const std::string d = "d" + std::to_string(serial_);
    LoadAccents(a_ + "\t0.4\t0.9\thouse|house_no_h\tpt\tA\n" + d + "\t0.4\t0.9\tvery|very_v_b\tes\tD\n");
    InitCatalogue();
    // The statistics must come back from the file unchanged, while the dialects follow the new
    // sheet.
    AccentData::AccentRecord expected = savedA;
    expected.dialects = {"pt"};
    EXPECT_EQ(*AccentData::Get(a_), expected);
    EXPECT_EQ(AccentData::Get(d)->coverage, 0);
    EXPECT_FALSE(AccentData::Exists(b_));
    EXPECT_EQ(Globals::Instance().Get<bool>("runtime.accents." + a_ + ".triggered"), true);
    // The practice count at the time of forcing, restored from the file.
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>("runtime.accents." + a_ + ".firstTriggered.count"), 12);
    EXPECT_FALSE(AccentData::Dirty());
}

TEST_F(AccentStatisticsTest, UnreadableFilesGiveFreshStatisticsAndAreKept) {
    AccentData::AccentRecord stored;
    stored.id = a_;
    stored.percent = 0.5f;
    stored.coverage = 3;
    const std::string valid = AccentDataFile::Write({stored});
    stored.coverage = -1;
    // Well formed but with a negative coverage, so it has to be refused for its value and not its
    // format.
    const std::string outOfRange = AccentDataFile::Write({stored});
    stored.coverage = 3;
    // A multiset compares contents without regard to file order but still counts copies.
    std::multiset<std::string> kept;
    for (const std::string& bytes :
         {std::string("not a graph"), valid.substr(0, valid.size() / 2), std::string(), outOfRange}) {
        tavimo::test::WriteFile(AccentData::FileName(), bytes);
        InitCatalogue();
        EXPECT_EQ(AccentData::GetCoverage(a_), 0);
        // The next save writes a new file; the refused one stays as it was, beside it.
        ASSERT_TRUE(AccentData::Save());
        // The expected set grows with every round, so a later refusal must not overwrite a file
        // set aside earlier.
        kept.insert(bytes);
        EXPECT_EQ(tavimo::test::SetAsideContents(AccentData::FileName()), kept);
        std::filesystem::remove(AccentData::FileName());
    }
    tavimo::test::WriteFile(AccentData::FileName(), valid);
    InitCatalogue();
    // The intact bytes load through the same path, which shows that the refusals above came from
    // the contents.
    EXPECT_EQ(AccentData::GetCoverage(a_), 3);
    AccentData::Clear();
    EXPECT_FALSE(std::filesystem::exists(AccentData::FileName()));
    EXPECT_EQ(AccentData::GetCoverage(a_), 3); // memory stays
}

} // namespace
} // namespace MERAK::LQ::test
