/*
 * Checks the history from its opening through scoring and random draws to the passes that record
 * uses, over a four-lesson sheet with one accent. Each test opens the history itself, and changed
 * sheets count from the next opening. The history's number grows by one with each use, and a
 * lesson keeps the number of its last use, so the gap between the two drives the recency term.
 * Uses show in the rows only after UpdateScores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "accents/accent_data.h"
#include "content/cached_lessons.h"
#include "content/history.h"
#include "engine/preference_store.h"
#include "history_fixture.h"
#include "nrbf/graph_writer.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content::test {
namespace {

// Ids ascending, as the file's index needs them. "doctors" is the only accent word.
const std::string kLessons = "a_01\tgood morning doctors\tairport\t0\tfalse\n"
                             "a_02\tthe printer is broken\tbanking\t2\tfalse\n"
                             "a_03\tpaper clip\tairport\t4\ttrue\n"
                             "a_04\tzzqx unknown\t\t0\tfalse\n";
const std::string kAccent = "doc_d\t0.4\t0.9\tdoctors|doctors_no_d\tes\tD\n";

class HistoryTest : public HistoryFixture {
protected:
    // The base SetUp has to run first, since it loads empty lessons and accents that would
    // otherwise replace these. The history stays closed so that a test can still change sheets or
    // preferences.
    void SetUp() override {
        HistoryFixture::SetUp();
        LoadLessons(kLessons);
        LoadAccents(kAccent);
    }

    // The counters of every lesson, by id.
    std::map<std::string, std::pair<int32_t, int32_t>> Counters() {
        std::map<std::string, std::pair<int32_t, int32_t>> counters;
        for (int64_t row = 0; row < Data().Count(); ++row)
            counters[*Data().GetId(row)] = {Data().GetLastUsedCount(row), Data().GetTimesUsed(row)};
        return counters;
    }
};

TEST_F(HistoryTest, AFreshInstallBuildsEveryRowFromTheContent) {
    OpenHistory();
    // A lesson never used has last use 0, so with the number at 2000 it lies 2000 uses back, on
    // the far part of the rarity curve from the start.
    EXPECT_EQ(History::GetNumber(), 2000);
    EXPECT_EQ(History::GetCount(), 0);
    ASSERT_EQ(Data().Count(), 4);
    for (int64_t row = 0; row < 4; ++row) {
        EXPECT_EQ(Data().GetLastUsedCount(row), 0);
        EXPECT_EQ(Data().GetTimesUsed(row), 0);
        EXPECT_EQ(Data().GetRow(row), row);
    }
    EXPECT_EQ(Data().GetPhonemes(Row("a_01")).size(), 15u);
    EXPECT_EQ(Data().GetAccents(Row("a_01")), std::vector<std::string>{"doc_d"});
    EXPECT_TRUE(Data().GetValid(Row("a_02")));
    EXPECT_FALSE(Data().GetValid(Row("a_04")));
    EXPECT_TRUE(Data().GetPhonemes(Row("a_04")).empty());
    const std::vector<std::string> opening{
        "bg_status=START",        "bg_status=OPENING",     "bg_status=OPENED",
        "bg_status=INITIALIZING", "bg_status=INIT DB 1",   "bg_status=INIT SORTING",
        "bg_status=CHECKING 20%", "bg_status=INIT SORTED", "bg_status=DONE"};
    EXPECT_EQ(reporter_.reports, opening);

    // Opened again unchanged, the file is used as it is.
    CloseHistory();
    OpenHistory();
    EXPECT_EQ(reporter_.reports, (std::vector<std::string>{"bg_status=START", "bg_status=OPENING",
                                                           "bg_status=OPENED", "bg_status=DONE"}));
}

// The first score, traced for a_01: 2000 uses back gives 2 - 1/1000 = 1.999, never used adds 1,
// and ten times 2.999 is 29.99. A length of 15 adds 1 and the accent not yet judged enough adds 1,
// together 31.99.
TEST_F(HistoryTest, TheScoreAddsItsTermsAsGiven) {
    OpenHistory();
    // 15 phonemes, never used, not locked, no industry, rating 2000, an accent judged 0 times.
    EXPECT_FLOAT_EQ(History::Score(Row("a_01"), "a_01"), 10 * (2 - 1.0f / 1000 + 1) + 1 + 1);
    // Judged enough, the accent adds nothing: 30.99 as the recency, novelty and length give it.
    AccentData::SetPercent("doc_d", 0.2f);
    AccentData::SetCoverage("doc_d", 10);
    EXPECT_FLOAT_EQ(History::Score(Row("a_01"), "a_01"), 30.99f);
    // Coverage 6 to 9 above half accented is weak; the learner's first language adds one more.
    AccentData::SetPercent("doc_d", 0.6f);
    AccentData::SetCoverage("doc_d", 7);
    History::SetLanguage("es");
    const ScoreTerms terms = History::Terms(Row("a_01"));
    EXPECT_EQ(terms.coverage, 1);
    EXPECT_EQ(terms.language, 1);
    EXPECT_EQ(terms.weak, 1);
    EXPECT_EQ(History::Score(Row("a_04"), "a_04"), 0); // not valid
}

TEST_F(HistoryTest, LengthAndRarityFollowTheirCurves) {
    const std::pair<int, float> lengths[] = {{15, 1}, {5, 0},      {25, 0},    {3, 0},
                                             {40, 0}, {10, 0.75f}, {20, 0.75f}};
    // The values fit 1 - ((n - 15) / 10)^2, cut off at 0: 10 phonemes give 1 - 0.25 = 0.75, while
    // 3 would give -0.44 and so yields 0.
    for (auto [phonemes, expected] : lengths)
        EXPECT_NEAR(History::Length(phonemes), expected, 1e-6) << phonemes;

    // Stored before OpenHistory so that the history starts from 5000; the last uses set below are
    // counted back from that number.
    tavimo::engine::PreferenceStore::Instance().SetInt("HISTORY_NUMBER", 5000);
    OpenHistory();
    const int64_t row = Row("a_02");
    Data().SetTimesUsed(row, 1); // novelty 1/2
    // At 1 and 9 uses back the whole term is 0, novelty included. At 10 and 1000 the values fit
    // d/1000 plus the novelty, so 10 gives 0.01 + 0.5. Beyond 1000 they fit 2 - 1/(d - 1000) plus
    // the novelty: 1001 gives 1 + 0.5 and 1002 gives 1.5 + 0.5.
    const std::pair<int, float> rarities[] = {{1, 0},       {9, 0},       {10, 0.01f + 0.5f},
                                              {1000, 1.5f}, {1001, 1.5f}, {1002, 2.0f}};
    for (auto [d, expected] : rarities) {
        Data().SetLastUsedCount(row, 5000 - d);
        EXPECT_NEAR(History::Rarity(row), expected, 1e-6) << "d = " << d;
    }
}

TEST_F(HistoryTest, ABeginnerIsOfferedLessonsOfTheirLevel) {
    LoadLessons("b_0\tpaper clip\t\t0\tfalse\nb_2\tpaper clip\t\t2\tfalse\nb_4\tpaper clip\t\t4\tfalse\n");
    OpenHistory();
    // At rating 49 the level term fits 10 * (2 - level): 20, 0 and -20 for levels 0, 2 and 4. At
    // 50 the penalty for b_4 is gone, so the two ratings pin the border.
    History::SetRating(49);
    EXPECT_EQ(History::Terms(Row("b_0")).level, 20);
    EXPECT_EQ(History::Terms(Row("b_2")).level, 0);
    EXPECT_EQ(History::Terms(Row("b_4")).level, -20);
    History::SetRating(50);
    EXPECT_EQ(History::Terms(Row("b_4")).level, 0);
}

TEST_F(HistoryTest, LockedLessonsAreOnlyForTheirIndustryAndNeverRandom) {
    OpenHistory();
    EXPECT_EQ(History::Score(Row("a_03"), "a_03"), 0);
    History::SetTag("airport");
    const ScoreTerms terms = History::Terms(Row("a_03"));
    EXPECT_TRUE(terms.scored);
    EXPECT_EQ(terms.industry, 4);
    std::set<std::string> drawn;
    // So many draws make it practically certain that each lesson open to drawing turns up. The
    // banking lesson a_02 and the invalid a_04 are expected too: neither industry nor validity
    // limits a draw, but the lock does.
    for (int i = 0; i < 300; ++i)
        drawn.insert(History::GetRandomLesson().value());
    EXPECT_EQ(drawn, (std::set<std::string>{"a_01", "a_02", "a_04"}));
}

TEST_F(HistoryTest, NoLessonToDrawGivesNone) {
    for (const std::string& lessons : {std::string(), std::string("c_1\tpaper clip\t\t0\ttrue\n")}) {
        LoadLessons(lessons);
        OpenHistory();
        EXPECT_EQ(History::GetRandomLesson(), std::nullopt);
        History::UpdateScores();
        EXPECT_TRUE(CachedLessons::MainLessons().empty()) << "a locked lesson is never cached either";
        CloseHistory();
    }
}

TEST_F(HistoryTest, UsesReachTheFileWithTheNextPass) {
    OpenHistory();
    History::UpdateScores();
    EXPECT_EQ(CachedLessons::MainLessons().front().id, "a_01");
    // The three uses take the numbers 2000, 2001 and 2002, which leaves 2003 as the next. a_01
    // therefore ends with last use 2002 and two uses.
    History::Use("a_01");
    History::Use("a_02");
    History::Use("a_01");
    EXPECT_EQ(History::GetNumber(), 2003);
    EXPECT_EQ(Data().GetTimesUsed(Row("a_01")), 0); // waiting for the pass
    History::UpdateScores();
    EXPECT_EQ(Counters()["a_01"], std::make_pair(2002, 2));
    EXPECT_EQ(Counters()["a_02"], std::make_pair(2001, 1));
    // Just practised, it has lost its recency, in the file and in the cache.
    EXPECT_EQ(History::Terms(Row("a_01")).rarity, 0);
    const auto cached = CachedLessons::MainLessons();
    ASSERT_FALSE(cached.empty());
    // With its rarity at 0, only the length (1) and the accent's coverage (1) remain, which makes
    // 2.
    EXPECT_EQ(cached.front(), (CachedLessonQueue::Lesson{2, "a_01"}));
    EXPECT_EQ(Data().GetScore(Row("a_01")), History::Score(Row("a_01"), "a_01"));
    // The counter is kept in the preference store.
    EXPECT_EQ(tavimo::engine::PreferenceStore::Instance().GetInt("HISTORY_NUMBER"), 2003);
}

TEST_F(HistoryTest, AddedLessonsAndChangedAccentsKeepTheCounters) {
    OpenHistory();
    History::Use("a_01");
    History::Use("a_04");
    History::UpdateScores();
    const std::string digest = Data().Store().Version();
    CloseHistory();

    // A lesson in the middle: migrated, every other lesson keeps its counters, the new one starts at 0.
    LoadLessons("a_01\tgood morning doctors\tairport\t0\tfalse\n"
                "a_015\tthe printer\t\t0\tfalse\n"
                "a_02\tthe printer is broken\tbanking\t2\tfalse\n"
                "a_03\tpaper clip\tairport\t4\ttrue\n"
                "a_04\tzzqx unknown\t\t0\tfalse\n");
    OpenHistory();
    EXPECT_TRUE(reporter_.Reported("bg_status=TRANSFERING"));
    EXPECT_TRUE(reporter_.errors.empty());
    auto counters = Counters();
    EXPECT_EQ(counters["a_01"], std::make_pair(2000, 1));
    EXPECT_EQ(counters["a_04"], std::make_pair(2001, 1));
    EXPECT_EQ(counters["a_015"], std::make_pair(0, 0));
    // Ids sort as text, so a_015 falls between a_01 and a_02 and pushes a_02 from row 1 to row 2.
    // Counters must therefore be carried over by id, not by position.
    EXPECT_EQ(Data().GetRow(Row("a_02")), 2); // derived: as the new file was built
    EXPECT_FALSE(std::filesystem::exists(History::DBFileName().string() + ".temp"));
    CloseHistory();

    // One accent word changed: other digest, derived columns rebuilt, counters kept.
    LoadAccents("doc_d\t0.4\t0.9\tprinter|printer_no_r\tes\tD\n");
    OpenHistory();
    EXPECT_NE(Data().Store().Version(), digest);
    // doc_d now lists printer, which is in a_02 and not in a_01, so the accent moves between the
    // rows while the counters stay.
    EXPECT_EQ(Data().GetAccents(Row("a_02")), std::vector<std::string>{"doc_d"});
    EXPECT_TRUE(Data().GetAccents(Row("a_01")).empty());
    EXPECT_EQ(Counters()["a_01"], std::make_pair(2000, 1));
    CloseHistory();

    // A changed text under the same id and accents keeps the file as it is.
    LoadLessons("a_01\tgood morning doctors\tairport\t0\tfalse\n"
                "a_015\tthe printer\t\t0\tfalse\n"
                "a_02\tpaper clip\tbanking\t2\tfalse\n"
                "a_03\tpaper clip\tairport\t4\ttrue\n"
                "a_04\tzzqx unknown\t\t0\tfalse\n");
    OpenHistory();
    EXPECT_FALSE(reporter_.Reported("bg_status=TRANSFERING"));
    // The new text has no accent word, so doc_d can only come from the stored column: a text edit
    // alone does not recompute it.
    EXPECT_EQ(Data().GetAccents(Row("a_02")), std::vector<std::string>{"doc_d"});
}

TEST_F(HistoryTest, AFileThatIsNoStoreIsRebuilt) {
    const std::string notAStore[] = {"", "garbage", tavimo::nrbf::WriteGraph(std::string("a text"))};
    for (const std::string& bytes : notAStore) {
        tavimo::test::WriteFile(folder_->path() / "history", bytes);
        OpenHistory();
        EXPECT_TRUE(reporter_.Reported("bg_status=INITIALIZING"));
        EXPECT_EQ(Data().Count(), 4);
        CloseHistory();
    }
    // Each was kept beside the new file, never overwritten.
    int kept = 0;
    // Each matching name adds 1. Three bad files must leave three names, so a later round may not
    // reuse the name of an earlier one.
    for (const auto& entry : std::filesystem::directory_iterator(folder_->path()))
        kept += entry.path().filename().string().starts_with("history.unreadable-");
    EXPECT_EQ(kept, 3);
}

TEST_F(HistoryTest, TheLessonOfATypedTextIsFoundByItsWords) {
    OpenHistory();
    // Case and punctuation do not count, but the whole text must match: the first two words of
    // a_01 find nothing.
    EXPECT_EQ(History::LessonOfText("Good morning, doctors!"), "a_01");
    EXPECT_EQ(History::LessonOfText("good morning"), std::nullopt);
}

} // namespace
} // namespace MERAK::LQ::Content::test
