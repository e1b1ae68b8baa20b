// The widgets of the lesson screens, on the shipped scenes, as the lessons drive them: the score
// gauge, the progress bars, the timed phrase of the intro and the assessment and its results.
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "accents/accents.h"
#include "engine/game_object.h"
#include "engine/object_tree.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"
#include "engine/ui/transform_x.h"
#include "engine/ui/ui_root.h"
#include "lesson_fixture.h"
#include "lessons/adaptive_controller.h"
#include "lessons/elicited_imitation_state.h"
#include "lessons/intro_state.h"
#include "lessons/teach_controller.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "views/app_screens.h"
#include "views/assessment_results.h"
#include "views/prompt_audio_controller.h"
#include "views/score_gauge.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using tavimo::engine::GameObject;
using tavimo::engine::ui::Label;
using tavimo::engine::ui::Sprite;

// Fixture for tests that read the lesson widgets. It builds the screens once the base fixture is
// ready, then each test drives the static controllers or writes globals, lets frames pass with
// Tick and reads the outcome from the object tree by path. Paths are relative to the object named
// "Screen", so a renamed scene object breaks the lookups here.
class LessonViewsTest : public LessonFixture {
protected:
    void SetUp() override {
        LessonFixture::SetUp();
        Globals::Instance().Set("persist.settings.disable_autoplay", true);
        for (auto flag : {Common::Model::TutorialPersisted::SUGGESTED_STATS,
                          Common::Model::TutorialPersisted::SUGGESTED_CUSTOM,
                          Common::Model::TutorialPersisted::SUGGESTED_SETTINGS})
            Globals::Instance().Set(flag, true);
        // The screens belong to the object tree; the fixture keeps a plain pointer to their root
        // and must not delete it.
        root_ = &MERAK::LQ::views::BuildAppScreens(tavimo::engine::ObjectTree::Instance(), 720, 1280);
    }

    void Show(const std::string& screen) {
        // The variable alone selects the screen. The two frames that follow let the views react,
        // so animations timed by a test may already have 0.04 seconds behind them.
        Set(Vars::SCREEN, screen);
        Tick(0.02);
        Tick(0.02);
    }
    // Returns a reference, so it cannot report a missing object with null. The expectation records
    // the path in the test's output and the exception then ends the test, since ASSERT macros do
    // not work in a function that returns a value.
    GameObject& Find(const std::string& path) {
        // Wherever the screens' state view sits in the tree.
        GameObject* screens = tavimo::engine::TransformX::FindChildRecursively(*root_->Object(), "Screen");
        GameObject* found = screens == nullptr ? nullptr : screens->FindChild(path);
        EXPECT_NE(found, nullptr) << path;
        if (found == nullptr) throw std::runtime_error("no " + path);
        return *found;
    }
    // The path must name an object that carries a Sprite; the component is used without a check.
    float Fill(const std::string& path) { return Find(path).GetComponent<Sprite>()->FillAmount(); }
    std::string Text(const std::string& path) { return Find(path).GetComponent<Label>()->Text(); }
    // The label's text without its mark-up tags.
    std::string Words(const std::string& path) {
        // Removes each bracketed run, so "[b]house[-] now" becomes "house now". A phrase that
        // itself contained square brackets would lose that part too.
        return std::regex_replace(Text(path), std::regex(R"(\[[^\]]*\])"), "");
    }
    float Alpha(const std::string& path) { return tavimo::engine::ui::WidgetOf(Find(path))->Alpha(); }

    tavimo::engine::ui::UiRoot* root_ = nullptr;
};

constexpr const char* kGauge = "ADAPTIVE/Feedback/RESULTS";
constexpr const char* kToNextTip = "ADAPTIVE/Feedback/PROGRESS/ToNextTip/Fill";

TEST_F(LessonViewsTest, TheScoreGaugeShowsTheJudgedPhraseAndColoursItsBarByTheThresholds) {
    Show("ADAPTIVE");
    AdaptiveController::Start();
    // Read after Start, because the answer served has to be for the phrase of the lesson that is
    // now current.
    ServeWellSpoken(Get<std::string>("sheet.lessons." + AdaptiveController::CurrentLesson() + ".text"));
    AdaptiveController::StartRecording();
    Speak();
    AdaptiveController::StopRecording();
    // Judging ends some frames after the recording stops. Without the RESULTS state the summary
    // read below would mean nothing, so a timeout ends the test here.
    ASSERT_TRUE(RunUntil([] { return AdaptiveController::State() == RecogntionState::RESULTS; }));
    Tick(0.02);
    const int summary = Get<int>(Vars::Adaptive::SUMMARY);
    EXPECT_EQ(Text(std::string(kGauge) + "/Number"), std::to_string(summary));
    // The two sprites split the bar between them: a summary of 90 fills Score to 0.9 and Rest to
    // 0.1. The float divisor matters, as 90 / 100 in integers would be 0.
    EXPECT_FLOAT_EQ(Fill(std::string(kGauge) + "/Bar/Score"), summary / 100.0f);
    EXPECT_FLOAT_EQ(Fill(std::string(kGauge) + "/Bar/Rest"), 1 - summary / 100.0f);

    auto gauge = Find(kGauge).GetComponent<views::AdaptiveResults>();
    auto bar = Find(std::string(kGauge) + "/Bar/Score").GetComponent<Sprite>();
    // Holds a reference to a colour inside the gauge component, so a case must not outlive the
    // gauge. Taking the colours from the component leaves the scene free to change them while the
    // thresholds stay tested.
    struct Case {
        int percent;
        const tavimo::engine::ui::Color& colour;
    };
    // The values sit on both sides of each threshold: 29 is still low and 30 is middle, 79 is
    // still middle and 80 is high. 0 and 100 cover the ends of the range.
    for (const Case& c : {Case{0, gauge->low}, Case{29, gauge->low}, Case{30, gauge->middle},
                          Case{79, gauge->middle}, Case{80, gauge->high}, Case{100, gauge->high}}) {
        SCOPED_TRACE(c.percent);
        // No frame runs between this write and the checks, so the gauge has to repaint from the
        // change of the variable itself, not from a per-frame update.
        Globals::Instance().Set(Vars::Adaptive::SUMMARY, c.percent);
        EXPECT_EQ(bar->GetColor(), c.colour);
        EXPECT_EQ(Text(std::string(kGauge) + "/Number"), std::to_string(c.percent));
    }
}

TEST_F(LessonViewsTest, TheBarToTheNextTeachLessonEasesUpBetweenPhrasesAndDropsWhenItOpens) {
    // With four phrases between teach lessons each finished phrase is worth a quarter of the bar,
    // which gives the 0.25 and 0.5 expected below.
    Globals::Instance().Set("sheet.configs.search_phrases", 4);
    Show("ADAPTIVE");
    AdaptiveController::Start();
    // Finishes the phrase without a recording, which is enough to raise the count to 1.
    AdaptiveController::PromptComplete();
    Tick(0.02);
    ASSERT_EQ(AdaptiveController::State(), RecogntionState::PROGRESS);
    // It eases up over the second between phrases, never past the count's fraction.
    std::vector<float> shown;
    // Eight frames of 0.1 seconds stay inside the one-second pause, so the state is still PROGRESS
    // while the samples are taken.
    for (int frame = 0; frame < 8; ++frame) {
        Tick(0.1);
        shown.push_back(Fill(kToNextTip));
        EXPECT_LE(shown.back(), 0.25f);
        // The first sample has no predecessor to compare with.
        if (frame > 0) {
            EXPECT_GE(shown[frame], shown[frame - 1]);
        }
    }
    EXPECT_LT(shown.front(), 0.15f) << "eased, not jumped";
    EXPECT_NEAR(shown.back(), 0.25f, 0.02f);
    PromptAudioController::Stop();
    // Brings the time since the phrase was completed to 0.02 + 0.8 + 0.3 = 1.12 seconds, just past
    // the pause, so the next phrase is ready.
    Tick(0.3);
    ASSERT_EQ(AdaptiveController::State(), RecogntionState::FRESH);

    AdaptiveController::PromptComplete();
    for (int frame = 0; frame < 9; ++frame)
        Tick(0.1);
    // The second phrase makes the count 2 of 4. The easing starts from the quarter already shown
    // and is close to its end after 0.9 seconds.
    EXPECT_NEAR(Fill(kToNextTip), 0.5f, 0.02f);
    // The count was reset (a teach lesson opened): the bar is empty at once, not eased down.
    Globals::Instance().Set(std::string(Common::Model::Persist::ADAPTIVE_SEARCH_COUNT), 0);
    // Checked without a Tick in between: a drop that waited for the next frame would fail.
    EXPECT_EQ(Fill(kToNextTip), 0.0f);

    // Without a number of phrases between lessons the bar stays where it is.
    Globals::Instance().Set("sheet.configs.search_phrases", 0);
    // A count of 3 over zero phrases has no fraction, so the half second that follows must leave
    // the bar at the 0 it had.
    Globals::Instance().Set(std::string(Common::Model::Persist::ADAPTIVE_SEARCH_COUNT), 3);
    for (int frame = 0; frame < 5; ++frame)
        Tick(0.1);
    EXPECT_EQ(Fill(kToNextTip), 0.0f);
}

TEST_F(LessonViewsTest, TheTeachLessonsBarFollowsItsPartsAndItsPagesShowEachPart) {
    using Part = TeachController::LessonPart;
    Accents::ForceAccent("es_silent_h");
    Show("TEACH");
    TeachController::Teach("es_silent_h");
    Tick(0.02);
    const std::string bar = "TEACH/Progress/LESSON/Bar/Fill";
    EXPECT_TRUE(Find("TEACH/Parts/POTENTIAL").ActiveInHierarchy());
    EXPECT_FALSE(Find(bar).ActiveInHierarchy()) << "the lesson has not begun";
    // One press of the continue button: the part it must lead to and the bar's fill there. A part
    // that does not set the bar repeats the value before it, as SENTENCE1 does with the 0.5 of
    // LOOKING_GOOD.
    struct Step {
        Part part;
        float shown;
    };
    // The continue button walks the parts; the bar moves only on the parts that set it.
    for (const Step& step : {Step{Part::INSTRUCTIONS, 0}, Step{Part::PREP_FOR_WORDS, 0}, Step{Part::WORD1, 0},
                             Step{Part::WORD2, 0.2f}, Step{Part::WORD3, 0.4f}, Step{Part::LOOKING_GOOD, 0.5f},
                             Step{Part::SENTENCE1, 0.5f}, Step{Part::SENTENCE2, 0.6f},
                             Step{Part::SENTENCE3, 0.8f}, Step{Part::RESULTS, 1.0f}}) {
        // Words and sentences are skipped here without a recording, so the table depends on the
        // order of the parts alone. The first press leaves POTENTIAL for INSTRUCTIONS.
        TeachController::AcceptTeach();
        ASSERT_EQ(TeachController::CurrentPart(), step.part);
        Tick(0.02);
        Tick(0.02);
        // The variable's text doubles as the name of the page object under Parts, so a part and
        // its page must be renamed together.
        std::string name = Get<std::string>(Vars::Teach::LESSON_PART);
        SCOPED_TRACE(name);
        EXPECT_FLOAT_EQ(Fill(bar), step.shown);
        EXPECT_TRUE(Find("TEACH/Parts/" + name).ActiveInHierarchy());
    }
    // The next lesson starts its bar from the beginning again, not from the last one's end.
    TeachController::Teach("es_silent_h");
    Tick(0.02);
    EXPECT_FALSE(Find(bar).ActiveInHierarchy());
    TeachController::AcceptTeach();
    Tick(0.02);
    Tick(0.02);
    // The previous lesson left the bar at 1.0. This is INSTRUCTIONS again, where the bar is
    // visible but must be empty.
    EXPECT_EQ(Fill(bar), 0.0f);
}

TEST_F(LessonViewsTest, TheIntroShowsItsPhraseFadingInAndOutAndItsBarCountsThePhrases) {
    Show("INTRO");
    Globals::Instance().Set("persist.settings.language", std::string("xx"));
    // Five confirmations lead through the pages before the first phrase; a page added or removed
    // there changes this number.
    for (int page = 0; page < 5; ++page)
        IntroState::Accept();
    ASSERT_EQ(IntroState::CurrentState(), IntroState::State::PROMPT);
    const int count = Get<int>(Vars::Intro::COUNT);
    // At least two phrases are needed for the bar to show a value between empty and full.
    ASSERT_GT(count, 1);
    const std::string card = "INTRO/Stages/PROMPT/PhraseCard/Prompt";
    const std::string bar = "INTRO/Stages/PROMPT/Progress/Phrases/Fill";
    Tick(0.02);
    EXPECT_EQ(Words(card), Get<std::string>("sheet.lessons." + Get<std::string>(Vars::Intro::ID) + ".text"));
    EXPECT_LT(Alpha(card), 0.5f) << "introduced: fading in";
    EXPECT_FLOAT_EQ(Fill(bar), 0.0f);
    Tick(0.5);
    EXPECT_GT(Alpha(card), 0.9f);

    for (int phrase = 0; phrase < count; ++phrase) {
        SCOPED_TRACE(phrase);
        // Either of two stages allows recording, so the wait accepts both. The limit of 400
        // frames, 20 seconds of lesson time, keeps a stuck intro from looping forever.
        for (int frame = 0; frame < 400 && IntroState::CurrentStage() != IntroState::Stage::TUTORIAL_RECORD &&
                            IntroState::CurrentStage() != IntroState::Stage::RECORD_AVAILABLE;
             ++frame)
            Tick(0.05);
        IntroState::StartRecording();
        Speak();
        IntroState::StopRecording();
        ASSERT_TRUE(RunUntil([] { return IntroState::CurrentStage() == IntroState::Stage::PROGRESS; }));
        // The next checks follow one timeline from the start of PROGRESS: nearly opaque at about
        // 0.02 seconds, faded out by 0.52, and the bar at its new value by 1.12.
        Tick(0.02);
        EXPECT_GT(Alpha(card), 0.8f) << "opaque as the intro moves on";
        Tick(0.5);
        EXPECT_LT(Alpha(card), 0.1f) << "then faded out";
        Tick(0.6);
        // With four phrases the bar would read 0.25 after the first and 1 after the last.
        EXPECT_FLOAT_EQ(Fill(bar), static_cast<float>(phrase + 1) / count);
    }
}

TEST_F(LessonViewsTest, TheAssessmentHidesItsPhraseBeforeTheLearnerRepeatsItAndListsTheScores) {
    Show("ELICITED_IMITATION");
    // Seeded before Start so that a run can be repeated. The checks look the text up by the
    // current id and do not depend on which phrases come up.
    ElicitedImitationState::Seed(3);
    ElicitedImitationState::Start();
    ElicitedImitationState::Accept();
    const std::string card = "ELICITED_IMITATION/Stages/PROMPT/PhraseCard/Prompt";
    const std::string bar = "ELICITED_IMITATION/Stages/PROMPT/Progress/Phrases/Fill";
    for (int phrase = 0; phrase < 2; ++phrase) {
        SCOPED_TRACE(phrase);
        Tick(0.02);
        // Counts the phrases already finished: 0 during the first and 0.5 during the second.
        EXPECT_FLOAT_EQ(Fill(bar), phrase / 2.0f);
        EXPECT_EQ(Words(card), Get<std::string>("sheet.lessons." +
                                                Get<std::string>(Vars::ElicitedImitation::ID) + ".text"));
        EXPECT_LT(Alpha(card), 0.5f) << "introduced: fading in";
        Tick(1.1);
        EXPECT_GT(Alpha(card), 0.9f);
        for (int frame = 0;
             frame < 400 && ElicitedImitationState::CurrentStage() == ElicitedImitationState::Stage::PRESENT;
             ++frame)
            Tick(0.05);
        // Confirms that the loop ended because PRESENT was over, and not because its 400 frames
        // ran out.
        ASSERT_EQ(ElicitedImitationState::CurrentStage(), ElicitedImitationState::Stage::WAIT);
        // The wait is probed twice: after 0.5 seconds the phrase is nearly invisible, and after
        // 1.1 recording is open. A change to the length of WAIT or of the fade must keep both
        // true.
        Tick(0.5);
        EXPECT_LT(Alpha(card), 0.1f) << "fading out while the learner waits";
        Tick(0.6);
        ASSERT_EQ(ElicitedImitationState::CurrentStage(), ElicitedImitationState::Stage::RECORD_AVAILABLE);
        Tick(0.02);
        // Compared exactly, unlike the fades above: a trace of the phrase would give the answer
        // away.
        EXPECT_EQ(Alpha(card), 0.0f) << "gone: the learner repeats it from memory";
        ElicitedImitationState::StartRecording();
        Speak();
        ElicitedImitationState::StopRecording();
        // Long enough for the lesson to move on, so the next round begins with the second phrase
        // just introduced.
        Tick(1.1);
    }
    ASSERT_TRUE(RunUntil(
        [] { return ElicitedImitationState::CurrentState() == ElicitedImitationState::State::COMPLETE; }));
    Tick(0.02);
    auto scores = Globals::Instance().Get<Common::Model::IntList>(Vars::ElicitedImitation::RESULT);
    ASSERT_EQ(scores.size(), 2u);
    // The scores keep their order, one to a line, with no line break after the last.
    EXPECT_EQ(Text("ELICITED_IMITATION/Stages/COMPLETE/Results/Lines"),
              std::to_string(scores[0]) + "%\n" + std::to_string(scores[1]) + "%");
    // Fixed scores test the formatting apart from the judging, and an empty list gives an empty
    // text.
    EXPECT_EQ(views::ElicitedImitationResults::Lines({73, 58}), "73%\n58%");
    EXPECT_EQ(views::ElicitedImitationResults::Lines({}), "");
}

} // namespace
} // namespace MERAK::LQ::test
