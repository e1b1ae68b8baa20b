// The prompt lesson's record and word focus, and the custom input's checking of a typed phrase.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "lesson_fixture.h"
#include "lessons/adaptive_controller.h"
#include "lessons/custom_input_state.h"
#include "lessons/lesson_state.h"
#include "model/dispatcher.h"
#include "model/float_array.h"
#include "model/globals.h"
#include "model/vars.h"
#include "voice/audio_clip_container.h"
#include "voice/data.h"
#include "voice/recorder.h"
#include "voice/recording_result.h"

namespace MERAK::LQ::test {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;

// Fixture for the prompt lesson and the custom input, tested without building screens. Tests call
// the static state classes and check the globals they write and the commands they issue. TakeSteps
// hands over the commands gathered since its last call, so each expected list covers just the
// calls made in between.
class PromptLessonTest : public LessonFixture {
protected:
    // Holds the adaptive record button for a few frames and waits for the result.
    void RecordAdaptivePhrase() {
        AdaptiveController::StartRecording();
        Speak();
        AdaptiveController::StopRecording();
        // A failed ASSERT leaves this helper but not the test that called it, so a caller that
        // needs the result has to check it again.
        ASSERT_TRUE(RunUntil([] { return AdaptiveController::State() == RecogntionState::RESULTS; }));
    }
};

TEST_F(PromptLessonTest, AWordOpenedOnTheAdaptiveScreenIsRecordedIntoItsOwnRecord) {
    AdaptiveController::Start();
    // The prompt variable holds the path of a record, not a phrase. The inner Get reads the path
    // and the outer one the text stored under it.
    ServeWellSpoken(Get<std::string>(Get<std::string>(Vars::Lesson::PROMPT) + ".text"));
    RecordAdaptivePhrase();
    // Kept so that the same object can be recognised after the word has been recorded.
    auto adaptiveResult = Globals::Instance().Get<std::shared_ptr<RecordingResult>>(
        std::string(Vars::Adaptive::RESULTS) + ".recognizer");
    ASSERT_TRUE(adaptiveResult->ready);
    Set("runtime.screen", "ADAPTIVE");
    // Discards the commands issued so far, leaving those of FocusWord for the check below.
    TakeSteps();

    LessonState::FocusWord(0);
    std::string promptText = Get<std::string>(Get<std::string>(Vars::Lesson::PROMPT) + ".text");
    EXPECT_EQ(Get<std::string>("runtime.lesson.focused_word.text"), Data::GetWords(promptText)[0]);
    // Nothing has been recorded for the word alone yet, so these ratings come from the phrase's
    // result.
    EXPECT_TRUE(Globals::Instance().Get<std::shared_ptr<Common::Model::FloatArray>>(
        "runtime.lesson.word.results.ratings"));
    EXPECT_EQ(Get<std::string>(Vars::Lesson::WORD), "runtime.lesson.focused_word");
    EXPECT_EQ(Get<std::string>(Vars::Lesson::UI_STATE), "WORD");
    EXPECT_EQ(LessonState::CurrentState(), LessonState::State::WORD_STACK);
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"showOverlay(WORD)"});

    // The record button now records the word alone; the phrase's result stays.
    ServeWellSpoken(Get<std::string>("runtime.lesson.focused_word.text"));
    LessonState::StartRecording();
    Speak();
    LessonState::StopRecording();
    // The result object is already in place while the word is being judged, so the wait is for its
    // ready flag and not for its presence.
    ASSERT_TRUE(RunUntil([] {
        return Globals::Instance()
            .Get<std::shared_ptr<RecordingResult>>("runtime.lesson.word.results.recognizer")
            ->ready;
    }));
    // Compares pointers, not contents: recording the word must leave the very same result object
    // in the phrase's record.
    EXPECT_EQ(Globals::Instance().Get<std::shared_ptr<RecordingResult>>(std::string(Vars::Adaptive::RESULTS) +
                                                                        ".recognizer"),
              adaptiveResult);
    EXPECT_TRUE(Get<bool>(Vars::Pronunciation::RECORDING_ENABLED)) << "the learner may record again";

    // Leaving the word returns to the prompt; it does not leave the lesson.
    LessonState::WordAbort();
    EXPECT_EQ(LessonState::CurrentState(), LessonState::State::PROMPT);
    EXPECT_EQ(Get<std::string>(Vars::Lesson::UI_STATE), "PROMPT");
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"showOverlay(NONE)"});

    // A word opened later from a prompt without a result keeps nothing of this one.
    Set("runtime.screen", "CUSTOM_PRACTICE");
    // The prompt is a record built by hand with a text and no result, so FocusWord has nothing to
    // take over and must clear what the earlier word left.
    Set("runtime.custom.prompt.text", "good morning");
    LessonState::SetLesson("runtime.custom.prompt");
    LessonState::FocusWord(0);
    // These entries hold objects when there is a result; a cleared entry reads as the integer 0.
    EXPECT_EQ(Get<int>("runtime.lesson.focused_word.phonemes"), 0);
    EXPECT_EQ(Get<int>("runtime.lesson.word.results.phoneme_scores"), 0);
}

TEST_F(PromptLessonTest, AWordWithoutAResultOpensWithItsTextOnlyAndABadIndexIsRefused) {
    Set("runtime.custom.prompt.text", "good morning");
    LessonState::SetLesson("runtime.custom.prompt");
    // The phrase has two words, so 0 and 1 are valid. Index 5 must change neither the state nor
    // issue a command.
    LessonState::FocusWord(5);
    EXPECT_EQ(LessonState::CurrentState(), LessonState::State::PROMPT);
    EXPECT_TRUE(TakeSteps().empty());

    LessonState::FocusWord(1);
    EXPECT_EQ(Get<std::string>("runtime.lesson.focused_word.text"), "morning");
    EXPECT_EQ(Get<int>("runtime.lesson.word.results.ratings"), 0);
    EXPECT_EQ(Get<int>("runtime.lesson.focused_word.phonemes"), 0);
    LessonState::WordComplete();
    EXPECT_EQ(LessonState::CurrentState(), LessonState::State::PROMPT);
    LessonState::PromptAbort();
    // Nothing was taken since the refused index, so the list holds one command each from
    // FocusWord, WordComplete and PromptAbort, in that order.
    EXPECT_EQ(TakeSteps(),
              (std::vector<std::string>{"showOverlay(WORD)", "showOverlay(NONE)", "onLessonAbort"}));
}

TEST_F(PromptLessonTest, ClearingARecordReleasesTheReplayClip) {
    // The test stays a second owner of the container, so it outlives the record and can be
    // inspected after the clearing.
    auto held = std::make_shared<AudioClipContainer>();
    held->clip = std::make_shared<tavimo::engine::audio::AudioClip>("replay", 16, 1, 16000);
    Globals::Instance().Set("runtime.lesson.prompt.results.recorded_audio", Common::Model::Value(held));
    Globals::Instance().Set("runtime.lesson.prompt.results.ratings", 7);
    LessonState::SetLesson("runtime.custom.prompt");
    // Dropping the record's reference would not be enough, as the container is still held here.
    // SetLesson has to empty the container itself for the clip to be freed.
    EXPECT_FALSE(held->clip);
    EXPECT_EQ(Get<int>("runtime.lesson.prompt.results.recorded_audio"), 0);
    EXPECT_EQ(Get<int>("runtime.lesson.prompt.results.ratings"), 0);
    EXPECT_EQ(Get<int>(Vars::Audio::TIME), -1);
    EXPECT_EQ(Get<std::string>(Vars::Lesson::PROMPT), "runtime.custom.prompt");
}

TEST_F(PromptLessonTest, TheCustomInputTutorialMovesOnlyForward) {
    // Reads the stored enum value and converts it to its name, so the checks compare text.
    auto state = [] {
        return Common::Model::Convert<std::string>(Common::Model::Value(
            Globals::Instance().Get<LessonState::TutorialState>(Vars::Lesson::TUTORIAL_STATE)));
    };
    // Without a running tutorial the demo request must not start one.
    LessonState::ShowInputDemo();
    EXPECT_EQ(state(), "NONE");
    LessonState::StartTutorial();
    // The same message is sent twice in this test. Here, before the demo was asked for, it leads
    // to INPUT; after DEMOING it leads to ACCEPT.
    Common::Model::Dispatcher::Instance().Dispatch("DEMO_CUSTOM_INPUT_COMPLETE");
    EXPECT_EQ(state(), "INPUT");
    LessonState::ShowInputDemo();
    EXPECT_EQ(state(), "DEMOING");
    Common::Model::Dispatcher::Instance().Dispatch("DEMO_CUSTOM_INPUT_COMPLETE");
    EXPECT_EQ(state(), "ACCEPT");
    LessonState::StopTutorial();
    EXPECT_EQ(state(), "NONE");
}

TEST_F(PromptLessonTest, TypedTextIsJudgedWordByWordExceptTheWordBeingTyped) {
    // One typed text and its verdict. verifyLast tells whether a last word with nothing after it
    // is judged too, and marked whether a formatted copy pointing out the bad word is expected.
    struct Case {
        const char* text;
        bool verifyLast;
        bool valid;
        const char* state;
        bool marked;
    };
    // Order matters at the end: the valid last case leaves the state at EDIT and the formatted
    // text empty, which the check of blank input after the loop relies on.
    const Case cases[] = {
        {"hello xqzt", false, true, "EDIT", false}, // the fragment is still being typed
        {"hello xqzt ", false, false, "INVALID_INPUT", true},
        {"hello xqzt", true, false, "INVALID_INPUT", true}, // submitting judges it
        {"hello xqzt'", false, true, "EDIT", false},        // an apostrophe does not end the word
        {"hello xqzt-", false, true, "EDIT", false},
        {"hello xqzt.", false, false, "INVALID_INPUT", true},
        {"hello world", true, true, "EDIT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CustomInputState::CheckInput(c.text, c.verifyLast), c.valid);
        // The interface's name for the EDIT state is INPUT, so the two are checked separately.
        EXPECT_EQ(Get<std::string>(Vars::Custom::UI_STATE), c.valid ? "INPUT" : "INVALID_INPUT");
        EXPECT_EQ(CustomInputState::CurrentState() == CustomInputState::State::EDIT,
                  std::string(c.state) == "EDIT");
        std::string marked = Get<std::string>(Vars::Custom::FORMATTED_INPUT);
        EXPECT_EQ(!marked.empty(), c.marked);
        if (c.marked) {
            EXPECT_NE(marked.find("xqzt"), std::string::npos);
        }
    }
    // Blanks only: nothing is judged and the state stays.
    EXPECT_FALSE(CustomInputState::CheckInput("   ", true));
    EXPECT_EQ(CustomInputState::CurrentState(), CustomInputState::State::EDIT);
    EXPECT_EQ(Get<std::string>(Vars::Custom::FORMATTED_INPUT), "");
}

TEST_F(PromptLessonTest, TypingIsCheckedAsItChangesAndOnlyKnownPhrasesArePractised) {
    // Writing the variable is enough to have the text checked. The trailing space ends the unknown
    // word, so it is judged although nothing was submitted.
    Set(Vars::Custom::RAW_INPUT, "hello xqzt ");
    EXPECT_EQ(CustomInputState::CurrentState(), CustomInputState::State::INVALID_INPUT);
    // Submitting from the invalid state is refused silently: no command is issued.
    CustomInputState::SubmitCustomPrompt();
    EXPECT_TRUE(TakeSteps().empty());

    Set(Vars::Custom::RAW_INPUT, "   ");
    CustomInputState::SubmitCustomPrompt();
    EXPECT_TRUE(TakeSteps().empty());

    // The space, tab and space between the words must reach the command as a single space.
    Set(Vars::Custom::RAW_INPUT, "  good \t morning  ");
    CustomInputState::SubmitCustomPrompt();
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"showCustom( good morning )"});
    // Resets the state as well as leaving, so the input starts from INITIAL the next time.
    CustomInputState::InputAbort();
    EXPECT_EQ(CustomInputState::CurrentState(), CustomInputState::State::INITIAL);
    EXPECT_EQ(TakeSteps(), std::vector<std::string>{"onLessonAbort"});
}

} // namespace
} // namespace MERAK::LQ::test
