// The first-run introduction and the elicited-imitation assessment, stage by stage on the manual
// clock.
#include <string>
#include <vector>

#include "lesson_fixture.h"
#include "lessons/elicited_imitation_state.h"
#include "lessons/intro_state.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using Stage = IntroState::Stage;
using EIStage = ElicitedImitationState::Stage;

class IntroTest : public LessonFixture {
protected:
    // Lets the model audio of the presented phrase play out.
    template <typename S> void WaitWhile(S (*stage)(), S presenting) {
        // At most 400 frames of 0.05, which is 20 seconds on the manual clock. A stage that never
        // ends does not hang the test. The helper reports nothing itself, so the caller must check
        // the stage afterwards.
        for (int frame = 0; frame < 400 && stage() == presenting; ++frame)
            Tick(0.05);
    }
    static int Completed() { return Get<int>(Vars::Intro::COMPLETED); }
    static int Count() { return Get<int>(Vars::Intro::COUNT); }
};

TEST_F(IntroTest, TheIntroPresentsItsPhrasesWaitsOnlyForTheFirstRecognitionAndFinishes) {
    Globals::Instance().Set("persist.settings.language", std::string("xx")); // no row: "default"
    EXPECT_EQ(IntroState::CurrentState(), IntroState::State::WELCOME);
    IntroState::Accept();
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"openLanguageMenu"});
    // Each Accept turns one page. Together with the one above and the one that enters PROMPT it
    // takes five, the number the Spanish test below counts on.
    for (auto state : {IntroState::State::PRIVACY, IntroState::State::EXPLANATION,
                       IntroState::State::PROMPT_INSTRUCTIONS}) {
        IntroState::Accept();
        EXPECT_EQ(IntroState::CurrentState(), state);
    }
    auto defaults = Globals::Instance().Get<Common::Model::TextList>("sheet.intros.default.lessons");
    ASSERT_EQ(Count(), static_cast<int>(defaults.size()));
    EXPECT_EQ(Get<std::string>(Vars::Intro::ID), defaults[0]);
    IntroState::Accept();
    EXPECT_EQ(IntroState::CurrentState(), IntroState::State::PROMPT);
    EXPECT_EQ(IntroState::CurrentStage(), Stage::INTRO);

    // 0.9 is still inside the one-second INTRO stage, and the 0.2 after it makes 1.1, which is
    // past it.
    Tick(0.9);
    EXPECT_EQ(IntroState::CurrentStage(), Stage::INTRO);
    Tick(0.2);
    WaitWhile(&IntroState::CurrentStage, Stage::PRESENT);
    // Only the first phrase stops at this stage. The later ones go straight to RECORD_AVAILABLE.
    EXPECT_EQ(IntroState::CurrentStage(), Stage::TUTORIAL_RECORD);
    IntroState::StartRecording();
    EXPECT_TRUE(Get<bool>(Vars::Intro::TUTORIAL_RECORD_SHOWN));
    Speak();
    IntroState::StopRecording();
    // The first phrase is held here until its recognition is in, so RunUntil has to let the
    // network work before PROGRESS can come.
    EXPECT_EQ(IntroState::CurrentStage(), Stage::WAIT_FOR_FIRST_SUCCESS);
    ASSERT_TRUE(RunUntil([] { return IntroState::CurrentStage() == Stage::PROGRESS; }));
    EXPECT_TRUE(Get<bool>(Vars::Intro::CONFIRM_FIRST_RECORDING));
    // A phrase counts as completed when its progress second ends, which is also when the next ID
    // is set.
    Tick(1.1);
    EXPECT_EQ(Completed(), 1);
    EXPECT_EQ(Get<std::string>(Vars::Intro::ID), defaults[1]);

    // The later phrases move on a second after the release, without waiting for their recognition.
    for (int phrase = 1; phrase < Count(); ++phrase) {
        SCOPED_TRACE(phrase);
        Tick(1.1);
        WaitWhile(&IntroState::CurrentStage, Stage::PRESENT);
        EXPECT_EQ(IntroState::CurrentStage(), Stage::RECORD_AVAILABLE);
        IntroState::StartRecording();
        Speak();
        IntroState::StopRecording();
        // Checked straight after the release with no frame in between, which shows that nothing
        // waits for the voice server.
        EXPECT_EQ(IntroState::CurrentStage(), Stage::PROGRESS);
        Tick(1.1);
        EXPECT_EQ(Completed(), phrase + 1);
    }
    // After the last phrase the ID is empty and the intro stays in PROCESSING. It takes frames
    // that serve the network to reach VOICE_PRINT.
    EXPECT_EQ(IntroState::CurrentState(), IntroState::State::PROCESSING);
    EXPECT_EQ(Get<std::string>(Vars::Intro::ID), "");
    ASSERT_TRUE(RunUntil([] { return IntroState::CurrentState() == IntroState::State::VOICE_PRINT; }));
    // Drops whatever was recorded up to here, so the next check sees only what the last Accept
    // asks for.
    TakeSteps();
    IntroState::Accept();
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"reportTutorialComplete", "onIntroComplete"}));
    EXPECT_TRUE(Get<bool>(std::string(Common::Model::Persist::INTRO_COMPLETE)));
}

TEST_F(IntroTest, AnUnrecognisedFirstRecordingIsRecordedAgainInPlace) {
    Globals::Instance().Set("persist.settings.language", std::string("es"));
    // Five pages lead from WELCOME to the first phrase.
    for (int page = 0; page < 5; ++page)
        IntroState::Accept();
    EXPECT_EQ(Get<std::string>(Vars::Intro::ID),
              Globals::Instance().Get<Common::Model::TextList>("sheet.intros.es.lessons")[0]);
    Tick(1.1);
    WaitWhile(&IntroState::CurrentStage, Stage::PRESENT);
    // Released at once: far too short to be recognised.
    IntroState::StartRecording();
    // No frame runs between the start and the release, unlike after Speak, which gives the
    // microphone a second.
    IntroState::StopRecording();
    ASSERT_TRUE(RunUntil([] { return IntroState::CurrentStage() == Stage::TUTORIAL_UNRECOGNIZED; }));
    EXPECT_FALSE(Get<bool>(Vars::Intro::CONFIRM_FIRST_RECORDING));
    IntroState::Accept();
    // Accept returns to recording and not to INTRO or PRESENT, so the phrase is not played again.
    EXPECT_EQ(IntroState::CurrentStage(), Stage::RECORD_AVAILABLE);
    IntroState::StartRecording();
    Speak();
    IntroState::StopRecording();
    ASSERT_TRUE(RunUntil([] { return IntroState::CurrentStage() == Stage::PROGRESS; }));
    // Still 0 in PROGRESS: neither the failed attempt nor the good one is counted before the
    // progress second has passed.
    EXPECT_EQ(Completed(), 0);
}

TEST_F(IntroTest, SkippingFinishesTheIntro) {
    IntroState::Accept();
    // The first Accept asks for the language menu. That step is dropped so that only those of Skip
    // remain.
    TakeSteps();
    // Skip reaches VOICE_PRINT and finishes in one call, while the full path needs another Accept
    // on that page for the same two steps.
    IntroState::Skip();
    EXPECT_EQ(IntroState::CurrentState(), IntroState::State::VOICE_PRINT);
    EXPECT_EQ(TakeSteps(), (std::vector<std::string>{"reportTutorialComplete", "onIntroComplete"}));
}

TEST_F(IntroTest, TheAssessmentHidesThePhraseScoresEachAttemptAndCanBeLeft) {
    // A fixed seed, set before Start, keeps the run repeatable.
    ElicitedImitationState::Seed(3);
    ElicitedImitationState::Start();
    EXPECT_EQ(ElicitedImitationState::CurrentState(), ElicitedImitationState::State::INSTRUCTIONS);
    EXPECT_EQ(Get<int>(Vars::ElicitedImitation::COUNT), 2);
    // On the instructions there is nothing to lose, so leaving is confirmed at once. The screen
    // steps are only recorded here, so the assessment can carry on below.
    ElicitedImitationState::Abort();
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"onAbortConfirmed"});

    ElicitedImitationState::Accept();
    for (int phrase = 0; phrase < 2; ++phrase) {
        SCOPED_TRACE(phrase);
        EXPECT_EQ(ElicitedImitationState::CurrentStage(), EIStage::INTRO);
        Tick(1.1);
        WaitWhile(&ElicitedImitationState::CurrentStage, EIStage::PRESENT);
        EXPECT_EQ(ElicitedImitationState::CurrentStage(), EIStage::WAIT);
        // The assessment puts a second of WAIT between hearing the phrase and recording it, a
        // stage the intro does not have.
        Tick(1.1);
        EXPECT_EQ(ElicitedImitationState::CurrentStage(), EIStage::RECORD_AVAILABLE);
        ElicitedImitationState::StartRecording();
        Speak();
        ElicitedImitationState::StopRecording();
        // The count goes up on release, before the progress second. In the intro it goes up after
        // it.
        EXPECT_EQ(Get<int>(Vars::ElicitedImitation::COMPLETED), phrase + 1);
        if (phrase == 0) {
            // Once a phrase has been recorded, leaving asks for onLessonAbort instead of the
            // confirmed step. The loop goes on, so asking alone does not end the assessment.
            ElicitedImitationState::Abort();
            EXPECT_EQ(TakeSteps(), std::vector<std::string>{"onLessonAbort"});
        }
        Tick(1.1);
    }
    // The scores come from recognitions over the network, so COMPLETE may arrive some frames after
    // the last release.
    ASSERT_TRUE(RunUntil(
        [] { return ElicitedImitationState::CurrentState() == ElicitedImitationState::State::COMPLETE; }));
    auto scores =
        Globals::Instance().Get<std::shared_ptr<Common::Model::IntList>>(Vars::ElicitedImitation::RESULT);
    // Stops the test on a null result, which the next line would dereference.
    ASSERT_TRUE(scores);
    EXPECT_EQ(scores->size(), 2u);
    // With the assessment complete, leaving is confirmed at once again, as on the instructions.
    ElicitedImitationState::Abort();
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"onAbortConfirmed"});
}

} // namespace
} // namespace MERAK::LQ::test
