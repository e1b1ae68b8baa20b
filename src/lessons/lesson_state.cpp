/*
 * Runs the prompt lesson as a small state machine: a static holds the five-valued state, and each
 * change also publishes a three-valued form for the screen. Starting a lesson stores the prompt's
 * key and clears both outcomes; recording then hands the recorder whichever record the state
 * selects. Opening a word fills the word record from the prompt's result and stacks it on the
 * prompt, so completing or aborting that word returns to the prompt instead of ending the lesson.
 * Init has to run before the first recording, or the recorder has no callbacks from here.
 */
#include "lessons/lesson_state.h"

#include "engine/log.h"
#include "lessons/screen_steps.h"
#include "model/dispatcher.h"
#include "model/float_array.h"
#include "model/globals.h"
#include "model/vars.h"
#include "voice/data.h"
#include "voice/recorder.h"
#include "voice/recording_result.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Common::Model::Vars;

namespace {

// SetState is the only writer, which keeps the published UI state in step with this one from the
// first change on.
LessonState::State& StoredState() {
    static LessonState::State state = LessonState::State::PROMPT;
    return state;
}

// Folds five states into three. WORD_STACK, for example, is published as WORD, so a listener
// cannot tell a stacked word from one that is the lesson itself; that needs CurrentState.
LessonState::UIState UIStateOf(LessonState::State state) {
    switch (state) {
    case LessonState::State::WORD:
    case LessonState::State::WORD_STACK:
        return LessonState::UIState::WORD;
    case LessonState::State::PHONEME:
    case LessonState::State::PHONEME_STACK:
        return LessonState::UIState::PHONEME;
    default:
        return LessonState::UIState::PROMPT;
    }
}

LessonState::TutorialState Tutorial() {
    return Globals::Instance().Get<LessonState::TutorialState>(Vars::Lesson::TUTORIAL_STATE);
}
void SetTutorial(LessonState::TutorialState state) {
    Globals::Instance().Set(Vars::Lesson::TUTORIAL_STATE, state);
}

std::string Text(const char* key) {
    return Globals::Instance().Get<std::string>(key);
}

// The prompt whose word is focused: on the adaptive and teach screens their own records, else the
// prompt lesson's.
LessonRecord::Provider FocusSource() {
    std::string screen = Text("runtime.screen");
    if (screen == "TEACH") return LessonRecord::Make(Vars::Teach::PROMPT, Vars::Teach::RESULTS);
    // The adaptive screen swaps only the results key. Its text is still found through the lesson
    // prompt variable, which must therefore name the phrase on show.
    std::string results = screen == "ADAPTIVE" ? Vars::Adaptive::RESULTS : Vars::Lesson::PROMPT_RESULTS;
    return LessonRecord::Make(Text(Vars::Lesson::PROMPT), results);
}

} // namespace

void LessonState::Init() {
    Recorder& recorder = Recorder::Instance();
    recorder.onRecordingSuccess = &LessonState::OnRecordingSuccess;
    recorder.onRecordingError = &LessonState::OnRecordingError;
    Common::Model::Dispatcher::Instance().AddListener(
        "DEMO_CUSTOM_INPUT_COMPLETE", Globals::BlindOnChange::Free(&LessonState::DemoComplete));
}

void LessonState::SetState(State state) {
    // Stored before it is published, so code that reacts to the UI variable already finds the new
    // state.
    StoredState() = state;
    Globals::Instance().Set(Vars::Lesson::UI_STATE, UIStateOf(state));
}

LessonState::State LessonState::CurrentState() {
    return StoredState();
}

void LessonState::SetLesson(const std::string& dataKey) {
    Globals::Instance().Set(Vars::Lesson::PROMPT, dataKey);
    SetState(State::PROMPT);
    ResetResults();
}

void LessonState::ResetResults() {
    LessonRecord::ResetResults(*LessonRecord::Make("", Vars::Lesson::WORD_RESULTS));
    LessonRecord::ResetResults(*LessonRecord::Make("", Vars::Lesson::PROMPT_RESULTS));
}

LessonRecord::Provider LessonState::CurrentDataProvider() {
    // The test names the two word states only, so the phoneme states record into the prompt's
    // record.
    if (StoredState() == State::WORD || StoredState() == State::WORD_STACK)
        return LessonRecord::Make(Text(Vars::Lesson::WORD), Vars::Lesson::WORD_RESULTS);
    return LessonRecord::Make(Text(Vars::Lesson::PROMPT), Vars::Lesson::PROMPT_RESULTS);
}

void LessonState::StartRecording() {
    Recorder::Instance().OnStartRecording(CurrentDataProvider());
}
void LessonState::StopRecording() {
    Recorder::Instance().OnStopRecording();
}

void LessonState::OnRecordingSuccess() {
    Recorder::Instance().Reset();
}
void LessonState::OnRecordingError() {
    Recorder::Instance().Reset();
}

void LessonState::FocusWord(int index) {
    LessonRecord::Provider prompt = FocusSource();
    std::string text = prompt->Get<std::string>(Vars::Prompt::TEXT);
    auto result = prompt->Get<std::shared_ptr<RecordingResult>>(Vars::Results::RECOGNIZER);
    std::vector<std::string> words = Data::GetWords(text);
    // Checked before anything is written, so a refused index leaves the word record, the state and
    // the overlay as they were. With three words, 0 to 2 pass while -1 and 3 stop here; a text
    // that yields no words refuses every index.
    if (index < 0 || static_cast<std::size_t>(index) >= words.size()) {
        tavimo::engine::LogError("LessonState: no word " + std::to_string(index) + " in \"" + text + "\"");
        return;
    }
    LessonRecord::Provider word = LessonRecord::Make(Vars::Lesson::FOCUSED_WORD, Vars::Lesson::WORD_RESULTS);
    // Cleared first because the copies below are conditional: without a ready result, or where the
    // result has nothing for this word, the scores of the previously opened word would otherwise
    // remain.
    LessonRecord::ResetResults(*word);
    word->Set(Vars::Prompt::TEXT, words[index]);
    if (result && result->ready) {
        if (auto phonemes = result->Phonemes(index))
            word->Set(Vars::Results::PHONEMES, std::make_shared<Common::Model::TextList>(*phonemes));
        if (auto scores = result->PhonemeRatings(index))
            word->Set(Vars::Results::PHONEME_SCORES, std::make_shared<Common::Model::FloatArray>(*scores));
        if (auto ratings = result->WordRatings(index))
            word->Set(Vars::Results::RATINGS, std::make_shared<Common::Model::FloatArray>(*ratings));
    }
    // CurrentDataProvider reads this key as soon as the state is WORD_STACK, so it has to name the
    // focused word before SetState runs.
    Globals::Instance().Set(Vars::Lesson::WORD, std::string(Vars::Lesson::FOCUSED_WORD));
    Globals::Instance().Set("runtime.overlay", std::string("WORD"));
    SetState(State::WORD_STACK);
    ScreenSteps::Run(ScreenSteps::Installed().showOverlay, "showOverlay", "WORD");
}

void LessonState::PromptComplete() {
    AdvanceContent();
}

void LessonState::AdvanceContent() {
    ScreenSteps::Run(ScreenSteps::Installed().onLessonComplete, "onLessonComplete");
}

void LessonState::PromptAbort() {
    ResetResults();
    ScreenSteps::Run(ScreenSteps::Installed().onLessonAbort, "onLessonAbort");
}

void LessonState::WordComplete() {
    // Only WORD means that the word is the lesson's own content, so only then does the lesson move
    // on; a stacked word closes onto its prompt.
    if (StoredState() == State::WORD)
        AdvanceContent();
    else
        GoBackToPrompt();
}

void LessonState::WordAbort() {
    // Unlike PromptAbort, this clears neither record, so the prompt's earlier result is still
    // there on return.
    if (StoredState() == State::WORD)
        ScreenSteps::Run(ScreenSteps::Installed().onLessonAbort, "onLessonAbort");
    else
        GoBackToPrompt();
}

void LessonState::GoBackToPrompt() {
    SetState(State::PROMPT);
    ScreenSteps::Run(ScreenSteps::Installed().showOverlay, "showOverlay", "NONE");
}

void LessonState::StartTutorial() {
    SetTutorial(TutorialState::INPUT);
}

void LessonState::ShowInputDemo() {
    if (Tutorial() == TutorialState::INPUT) SetTutorial(TutorialState::DEMOING);
}

void LessonState::DemoComplete() {
    // The completion event may arrive after StopTutorial has set NONE; without this test it would
    // bring the tutorial back at ACCEPT.
    if (Tutorial() == TutorialState::DEMOING) SetTutorial(TutorialState::ACCEPT);
}

void LessonState::StopTutorial() {
    SetTutorial(TutorialState::NONE);
}

} // namespace MERAK::LQ
