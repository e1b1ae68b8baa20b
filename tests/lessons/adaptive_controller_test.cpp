// Adaptive practice: the recording cycle of a phrase, moving on, the teach lesson after enough
// phrases, the tutorial hints and the accented prompt.
#include <memory>
#include <string>
#include <vector>

#include "accents/accents.h"
#include "accents/dialects.h"
#include "lesson_fixture.h"
#include "lessons/adaptive_controller.h"
#include "lessons/tutorial.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"
#include "voice/audio_clip_container.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using State = RecogntionState;

// Kept as a string because the fixture's Get takes its key as one.
const std::string kSearchCount(Common::Model::Persist::ADAPTIVE_SEARCH_COUNT);

class AdaptiveTest : public LessonFixture {
protected:
    // The base set-up runs first because it starts the app. The values below are then written over
    // a running app, before any test calls Start.
    void SetUp() override {
        LessonFixture::SetUp();
        // With autoplay off the presented phrases stay silent. Only the hints test turns it back
        // on, as it checks whether the model audio plays.
        Globals::Instance().Set("persist.settings.disable_autoplay", true);
        // The teach lesson opens only when the count is above this number, so with 2 the third
        // completed phrase is the earliest that can open it.
        Globals::Instance().Set("sheet.configs.search_phrases", 2);
        // The achievement is reported when the count reaches this number, and a third phrase does
        // not report it again.
        Globals::Instance().Set("sheet.configs.adaptive_phrase_achievement_count", 2);
        // The hints are another test's subject: all of them were seen.
        for (auto flag : {Common::Model::TutorialPersisted::SUGGESTED_STATS,
                          Common::Model::TutorialPersisted::SUGGESTED_CUSTOM,
                          Common::Model::TutorialPersisted::SUGGESTED_SETTINGS})
            Globals::Instance().Set(flag, true);
    }

    // Starts a recording and runs a second of frames with the button still down. The caller has to
    // call StopRecording, which leaves room to check the state while recording.
    void HoldRecordButton() {
        AdaptiveController::StartRecording();
        Speak();
    }

    // Returns shared ownership, so a test can keep the container of one attempt and look at it
    // after the next attempt has replaced it.
    std::shared_ptr<AudioClipContainer> RecordedAudio() {
        return Globals::Instance().Get<std::shared_ptr<AudioClipContainer>>(
            std::string(Vars::Adaptive::RESULTS) + ".recorded_audio");
    }

    // Completes the phrase and lets the progress display pass.
    void CompleteAndWait() {
        AdaptiveController::PromptComplete();
        // What plays now is the old phrase's audio; the next phrase decides anew.
        PromptAudioController::Stop();
        // The progress display lasts a second, so one step of 1.1 ends it and brings up the next
        // phrase within a single frame.
        Tick(1.1);
    }
};

TEST_F(AdaptiveTest, APhraseIsRecordedJudgedAndRecordedAgain) {
    AdaptiveController::Start();
    std::string phrase = AdaptiveController::CurrentLesson();
    ASSERT_FALSE(phrase.empty());
    // This has to follow Start, which picks the phrase: the served phones are built from that
    // phrase's own text.
    ServeWellSpoken(Get<std::string>("sheet.lessons." + phrase + ".text"));
    EXPECT_EQ(Get<std::string>(Vars::Lesson::PROMPT), "sheet.lessons." + phrase);
    EXPECT_EQ(AdaptiveController::State(), State::FRESH);

    HoldRecordButton();
    EXPECT_EQ(AdaptiveController::State(), State::RECORDING_FRESH);
    AdaptiveController::StopRecording();
    EXPECT_EQ(AdaptiveController::State(), State::PROCESSING_FRESH);
    // The reply comes over a real loopback connection, so the number of frames it takes is not
    // fixed and the test has to poll.
    ASSERT_TRUE(RunUntil([] { return AdaptiveController::State() == State::RESULTS; }));
    EXPECT_GT(Get<int>(Vars::Adaptive::SUMMARY), 0);
    std::shared_ptr<AudioClipContainer> first = RecordedAudio();
    ASSERT_TRUE(first && first->clip);

    // A second attempt replaces the result and the clip.
    HoldRecordButton();
    // The same button gives the DIRTY state here because a result is already shown. Without one it
    // gives RECORDING_FRESH.
    EXPECT_EQ(AdaptiveController::State(), State::RECORDING_DIRTY);
    AdaptiveController::StopRecording();
    ASSERT_TRUE(RunUntil([] { return AdaptiveController::State() == State::RESULTS; }));
    EXPECT_NE(RecordedAudio(), first);
    // The test still holds the first container, so the container itself lives on. Its clip must be
    // dropped all the same once the second attempt is in.
    EXPECT_FALSE(first->clip);
    EXPECT_EQ(AdaptiveController::CurrentLesson(), phrase);
}

TEST_F(AdaptiveTest, AnErrorWhileTheButtonIsHeldShowsOnRelease) {
    // The failure is set before Start, so it is in place when the recording asks for its
    // recognizer.
    server_->FailEvent("create-recognizer", 500);
    AdaptiveController::Start();
    AdaptiveController::StartRecording();
    // Gives the failed reply time to arrive while the button is down: 40 frames of 0.05 move the
    // clock two seconds, and each frame first waits briefly for real network traffic.
    for (int frame = 0; frame < 40; ++frame) {
        app_->Loop().Http().WaitForActivity(0.02);
        Tick(0.05);
    }
    // The error must not break into a held recording. It is kept back and shown by StopRecording,
    // without a further frame.
    EXPECT_EQ(AdaptiveController::State(), State::RECORDING_FRESH);
    AdaptiveController::StopRecording();
    EXPECT_EQ(AdaptiveController::State(), State::ERROR);
}

TEST_F(AdaptiveTest, MovingOnShowsProgressForASecondAndCountsTowardsATeachLesson) {
    AdaptiveController::Start();
    std::string first = AdaptiveController::CurrentLesson();
    AdaptiveController::PromptComplete();
    EXPECT_EQ(AdaptiveController::State(), State::PROGRESS);
    // The count goes up at the moment of completion, not when the progress display ends.
    EXPECT_EQ(Get<int>(kSearchCount), 1);
    Tick(0.5);
    EXPECT_EQ(AdaptiveController::State(), State::PROGRESS);
    // 0.5 and 0.6 make 1.1 seconds, just past the one-second display.
    Tick(0.6);
    EXPECT_EQ(AdaptiveController::State(), State::FRESH);
    EXPECT_NE(AdaptiveController::CurrentLesson(), first); // a used phrase leaves the lesson cache

    // With nothing triggered the count keeps growing past the configured number.
    CompleteAndWait();
    CompleteAndWait();
    EXPECT_EQ(Get<int>(kSearchCount), 3);
    // The count went 1, 2, 3 and only the 2 reported. TakeSteps also empties the list, so the next
    // check sees the teach step alone.
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"reportAchievement(Completed 2 phrases)"});

    // The count is already 3, above the configured 2, so an accent to teach was all that was
    // lacking. The next completion opens the lesson and puts the count back to 0.
    Accents::ForceAccent("es_silent_h");
    AdaptiveController::PromptComplete();
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"openTeach(es_silent_h)"});
    EXPECT_EQ(Get<int>(kSearchCount), 0);
    EXPECT_NE(AdaptiveController::State(), State::PROGRESS);
    // Two seconds would outlast a progress display. Nothing moves, because the teach lesson took
    // its place.
    Tick(2.0);
    EXPECT_EQ(AdaptiveController::State(), State::FRESH) << "the phrase waits for the teach lesson";
    EXPECT_TRUE(TakeSteps().empty());
}

TEST_F(AdaptiveTest, TheTeachLessonOpensAtTheEarliestAfterTheConfiguredNumberOfPhrases) {
    // Out of reach, so that no achievement step mixes with the teach step: at 2 the second
    // completion would record one.
    Globals::Instance().Set("sheet.configs.adaptive_phrase_achievement_count", 1000);
    AdaptiveController::Start();
    CompleteAndWait();
    Accents::ForceAccent("es_silent_h");
    // This makes the count 2 with an accent ready, which is not yet above 2. The completion
    // further down makes it 3 and opens the lesson.
    CompleteAndWait();
    EXPECT_TRUE(TakeSteps().empty()) << "two phrases are not more than two";
    AdaptiveController::PromptComplete();
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"openTeach(es_silent_h)"});
}

TEST_F(AdaptiveTest, TheHintsFollowTheFirstSecondAndThirdPhrasesAndSilenceTheModelAudio) {
    using Flags = Common::Model::TutorialPersisted;
    // Undoes what SetUp marked as seen, so that the hints can appear.
    for (auto flag : {Flags::SUGGESTED_STATS, Flags::SUGGESTED_CUSTOM, Flags::SUGGESTED_SETTINGS})
        Globals::Instance().Set(flag, false);
    Globals::Instance().Set("persist.settings.disable_autoplay", false);
    // Reads the hint afresh at each call and turns the enum into its name, which makes a failed
    // check readable.
    auto hint = [] {
        return Common::Model::Convert<std::string>(Common::Model::Value(
            Globals::Instance().Get<AdaptiveController::TutorialState>(Vars::Adaptive::TUTORIAL_STATE)));
    };

    AdaptiveController::Start();
    EXPECT_EQ(hint(), "NONE");
    EXPECT_TRUE(Get<bool>(Vars::Audio::PLAYING)) << "no hint: the model audio plays";
    CompleteAndWait();
    EXPECT_EQ(hint(), "STATS");
    EXPECT_FALSE(Get<bool>(Vars::Audio::PLAYING));
    CompleteAndWait();
    EXPECT_EQ(hint(), "STATS") << "the statistics were never opened";
    Tutorial::OpeningStats();
    // Opening the screen a hint points to clears that hint at once, without waiting for the next
    // phrase.
    EXPECT_EQ(hint(), "NONE");
    CompleteAndWait();
    EXPECT_EQ(hint(), "CUSTOM");
    // Opening the settings leaves the CUSTOM hint alone but is still remembered: after the next
    // phrase no settings hint comes, and the model audio plays again.
    Tutorial::OpeningSettings(); // not the hint shown: it stays
    EXPECT_EQ(hint(), "CUSTOM");
    Tutorial::OpeningCustom();
    EXPECT_EQ(Get<std::string>(Vars::Lesson::TUTORIAL_STATE), "INPUT");
    CompleteAndWait();
    EXPECT_EQ(hint(), "NONE") << "the settings were opened already";
    EXPECT_TRUE(Get<bool>(Vars::Audio::PLAYING));
}

TEST_F(AdaptiveTest, SwitchingADialectRemarksTheShownPhrase) {
    AdaptiveController::SetLesson("general_0143");
    // Taken before the dialect is switched on, to have the unmarked text to compare with.
    std::string plain = Get<std::string>(Vars::Adaptive::ACCENTED_TEXT);
    // SetLesson is not called again: the switch itself must renew the accented text and the list
    // of accents for the phrase on show.
    Dialects::SetActive("es", true);
    std::string accented = Get<std::string>(Vars::Adaptive::ACCENTED_TEXT);
    EXPECT_NE(accented, plain);
    EXPECT_EQ(accented, Dialects::GetAccentTextFromId("general_0143"));
    EXPECT_NE(Get<std::string>("runtime.qa.accents").find("es_silent_h"), std::string::npos);
}

} // namespace
} // namespace MERAK::LQ::test
