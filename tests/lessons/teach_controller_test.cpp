// The teach lesson: its random items, its parts from the explanation to the result page, and what
// ending it records.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "accents/accent_data.h"
#include "accents/accents.h"
#include "content/brain.h"
#include "lesson_fixture.h"
#include "lessons/teach_controller.h"
#include "model/globals.h"
#include "model/vars.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using Part = TeachController::LessonPart;

// Checks the index picker apart from any lesson, with a generator of its own whose fixed seed
// makes each run draw the same.
TEST(TeachSubsetTest, MoreEntriesThanNeededGiveTheFirstIndicesShuffledOtherwiseAllInOrder) {
    std::mt19937 random(7);
    struct Case {
        std::size_t size;
        std::vector<int> sorted;
    };
    // The wanted number is 3, so the sizes cover more than enough, exactly enough, too few and
    // none. From five entries only 0, 1 and 2 may come, never 3 or 4.
    for (const Case& c : {Case{5, {0, 1, 2}}, Case{3, {0, 1, 2}}, Case{2, {0, 1}}, Case{0, {}}}) {
        SCOPED_TRACE(c.size);
        std::vector<int> subset = TeachController::GetRandomSubset(c.size, 3, random);
        // With more entries than wanted the order is random, so it is checked only for the sizes
        // that must stay unshuffled.
        if (c.size <= 3) {
            EXPECT_EQ(subset, c.sorted) << "in order";
        }
        // Sorting makes any shuffled order comparable with the expected indices.
        std::sort(subset.begin(), subset.end());
        EXPECT_EQ(subset, c.sorted);
    }
    // Every order of the first three comes up.
    std::vector<std::vector<int>> seen;
    // Three indices have 3 x 2 x 1 = 6 orders. With even odds, 200 draws are far more than needed
    // to meet them all.
    for (int draw = 0; draw < 200; ++draw) {
        auto subset = TeachController::GetRandomSubset(8, 3, random);
        if (std::find(seen.begin(), seen.end(), subset) == seen.end()) seen.push_back(subset);
    }
    EXPECT_EQ(seen.size(), 6u);
}

// Fixture for the teach lesson, read through the globals it publishes. The helpers must be called
// anew after each step, since the item changes with the part.
class TeachTest : public LessonFixture {
protected:
    static constexpr const char* kAccent = "es_silent_h";

    Part CurrentPart() { return TeachController::CurrentPart(); }
    // Unlike the prompt lesson's variable, this one is itself the prefix of the item's entries, so
    // it is not read first to find a path.
    std::string ItemText() { return Get<std::string>(std::string(Vars::Teach::PROMPT) + ".text"); }
    std::string ItemId() { return Get<std::string>(std::string(Vars::Teach::PROMPT) + ".id"); }
};

TEST_F(TeachTest, TheLessonWalksItsPartsAndEndingItMarksTheAccentTaught) {
    Globals::Instance().Set("persist.settings.disable_autoplay", true);
    Accents::ForceAccent(kAccent);
    TeachController::Teach(kAccent);
    EXPECT_EQ(CurrentPart(), Part::POTENTIAL);
    EXPECT_EQ(Get<std::string>(Vars::Teach::ACCENT), kAccent);
    EXPECT_EQ(Get<std::string>(Vars::Teach::TIP_TITLE), "Say the H in house");
    // Two presses pass INSTRUCTIONS and reach the preparation page; the one before the loop then
    // opens the first word.
    TeachController::AcceptTeach();
    TeachController::AcceptTeach();
    EXPECT_EQ(CurrentPart(), Part::PREP_FOR_WORDS);

    // Three words, each the first of a word group of the accent, none with model audio.
    auto groups =
        Globals::Instance().Get<Common::Model::TextTable>(std::string("sheet.accents.") + kAccent + ".words");
    std::vector<std::string> words;
    TeachController::AcceptTeach();
    for (Part part : {Part::WORD1, Part::WORD2, Part::WORD3}) {
        SCOPED_TRACE(static_cast<int>(part));
        EXPECT_EQ(CurrentPart(), part);
        EXPECT_EQ(TeachController::State(), RecogntionState::FRESH);
        // The words come from the accent's table and not from a lesson, so they carry no id.
        EXPECT_EQ(ItemId(), "");
        words.push_back(ItemText());
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                                [&](const auto& group) { return group[0] == words.back(); }));
        TeachController::PromptComplete();
        EXPECT_EQ(TeachController::State(), RecogntionState::PROGRESS);
        // The two waits bracket the one-second pause: at 0.9 seconds the part must still be the
        // same, at 1.1 the next has begun.
        Tick(0.9);
        EXPECT_EQ(CurrentPart(), part);
        Tick(0.2);
    }
    // A set drops duplicates, so a size of 3 proves that no word was given twice.
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), 3u);
    EXPECT_EQ(CurrentPart(), Part::LOOKING_GOOD);
    EXPECT_EQ(TeachController::State(), RecogntionState::PROGRESS)
        << "nothing to record on the encouragement";
    EXPECT_EQ(Get<std::string>(Vars::Teach::UNDERLINE_ACCENT), "");

    // The sentences underline the accent's words and skip ahead with the continue button.
    TeachController::AcceptTeach();
    EXPECT_EQ(CurrentPart(), Part::SENTENCE1);
    EXPECT_EQ(Get<std::string>(Vars::Teach::UNDERLINE_ACCENT), kAccent);
    auto practice = Globals::Instance().Get<Common::Model::TextList>(std::string("sheet.accents.") + kAccent +
                                                                     ".practice");
    // The sentences, in contrast to the words, are lessons: their ids come from the accent's
    // practice list and their texts from the lesson sheet.
    EXPECT_NE(std::find(practice.begin(), practice.end(), ItemId()), practice.end());
    EXPECT_EQ(ItemText(), Get<std::string>("sheet.lessons." + ItemId() + ".text"));
    EXPECT_FALSE(Get<bool>(Vars::Audio::PLAYING)) << "autoplay is off";
    // Two presses go from SENTENCE1 past SENTENCE2 to SENTENCE3 with nothing recorded.
    TeachController::AcceptTeach();
    TeachController::AcceptTeach();
    EXPECT_EQ(CurrentPart(), Part::SENTENCE3);
    TeachController::PromptComplete();
    Tick(1.1);
    EXPECT_EQ(CurrentPart(), Part::RESULTS);
    // Empties the list of commands so that the one issued by ending the lesson stands alone below.
    TakeSteps();

    TeachController::AcceptTeach();
    EXPECT_EQ(CurrentPart(), Part::NONE);
    EXPECT_EQ(Get<std::string>(Vars::Teach::ACCENT), "");
    EXPECT_EQ(Get<std::string>(Vars::Teach::UNDERLINE_ACCENT), "");
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"closeTeach"});
    auto record = AccentData::Get(kAccent);
    ASSERT_TRUE(record);
    // The accent's record is stamped with the brain's current count, which shows that the entry
    // was written by this lesson's end.
    EXPECT_EQ(record->lastTaught.count, Content::Brain::Count());
}

TEST_F(TeachTest, AnItemIsRecordedIntoTheTeachRecord) {
    TeachController::Teach(kAccent);
    // Three presses pass INSTRUCTIONS and PREP_FOR_WORDS and stop at WORD1, the first part with
    // something to record. The answer below needs that item's text, so it cannot be prepared
    // earlier.
    for (int accept = 0; accept < 3; ++accept)
        TeachController::AcceptTeach();
    ServeWellSpoken(ItemText());
    TeachController::StartRecording();
    // The state changes within the call itself, before any frame has run.
    EXPECT_EQ(TeachController::State(), RecogntionState::RECORDING_FRESH);
    Speak();
    TeachController::StopRecording();
    ASSERT_TRUE(RunUntil([] { return TeachController::State() == RecogntionState::RESULTS; }));
    EXPECT_GT(Get<int>(Vars::Teach::SUMMARY), 0);
    EXPECT_TRUE(Globals::Instance()
                    .Get<std::shared_ptr<RecordingResult>>(std::string(Vars::Teach::RESULTS) + ".recognizer")
                    ->ready);
}

} // namespace
} // namespace MERAK::LQ::test
