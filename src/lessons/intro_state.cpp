/*
 * Leads through the introduction with a page state and, on the PROMPT page, a stage for the
 * current phrase, both kept in global variables. Accept turns the pages, while Update, registered
 * by the first Start, moves the stages on by time, by the end of the audio and by the first
 * recording's result. Once the phrases are recorded, Advance sets PROCESSING, and Update commits
 * the results when the jobs are done. Finish then records that the intro is complete.
 */
#include "lessons/intro_state.h"

#include <algorithm>

#include "app/frame_callbacks.h"
#include "lessons/lesson_record.h"
#include "lessons/phrase_sequence.h"
#include "lessons/screen_steps.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"
#include "voice/recognition_job.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Keys = Common::Model::Vars::Intro;

namespace {

PhraseSequence& Phrases() {
    static PhraseSequence phrases({Keys::COMPLETED, Keys::COUNT, Keys::ID});
    return phrases;
}

Globals& G() {
    return Globals::Instance();
}
void SetState(IntroState::State state) {
    G().Set(Keys::STATE, state);
}
void SetStage(IntroState::Stage stage) {
    G().Set(Keys::STAGE, stage);
}

// Measures from the start time shared by INTRO and PROGRESS, so each has to set it on entry;
// otherwise it would end at once on an old time.
bool Elapsed() {
    return EngineTime() > Phrases().start + 1.0;
}

// The flag keeps a second Start from adding Update again, which would run it twice a frame.
void FirstUse() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    Phrases().Publish();
    Common::Utils::FrameCallbacks::Instance().AddEveryFrame(
        Common::Utils::FrameCallbacks::Callback::Free(&IntroState::Update));
}

} // namespace

void IntroState::Start() {
    FirstUse();
    SetState(State::WELCOME);
    Phrases().Clear();
}

IntroState::State IntroState::CurrentState() {
    return G().Get<State>(Keys::STATE);
}
IntroState::Stage IntroState::CurrentStage() {
    return G().Get<Stage>(Keys::STAGE);
}

void IntroState::Accept() {
    // The pages do not follow the numbers of the enum: PRIVACY (3) comes before EXPLANATION (2).
    switch (CurrentState()) {
    case State::WELCOME:
        SetState(State::MOVIE);
        if (!G().Get<bool>("env.kanvo"))
            ScreenSteps::Run(ScreenSteps::Installed().openLanguageMenu, "openLanguageMenu");
        break;
    case State::MOVIE:
        SetState(State::PRIVACY);
        break;
    case State::PRIVACY:
        SetState(State::EXPLANATION);
        break;
    case State::EXPLANATION:
        SetState(State::PROMPT_INSTRUCTIONS);
        // Loaded only now because the phrases depend on the language setting, which the earlier
        // pages still leave time to change.
        GetIntros();
        break;
    case State::PROMPT_INSTRUCTIONS:
        BeginStage();
        SetState(State::PROMPT);
        break;
    case State::PROMPT:
        // On this page Accept only dismisses the hint about an unrecognised recording and lets the
        // learner record again; in other stages it does nothing.
        if (CurrentStage() == Stage::TUTORIAL_UNRECOGNIZED) SetStage(Stage::RECORD_AVAILABLE);
        break;
    case State::VOICE_PRINT:
        Finish();
        break;
    // There is nothing to accept here: Update leaves this page when the last job is done.
    case State::PROCESSING:
        break;
    }
}

void IntroState::Skip() {
    SetState(State::VOICE_PRINT);
    Finish();
}

void IntroState::GetIntros() {
    std::string language = G().Get<std::string>("persist.settings.language");
    auto rows = G().Get<Common::Model::TextList>("sheet.intros");
    // An empty language, or one without a row, falls back: "fr" reads "sheet.intros.fr.lessons" if
    // listed, otherwise "sheet.intros.default.lessons".
    bool known = !language.empty() && std::find(rows.begin(), rows.end(), language) != rows.end();
    Phrases().SetContent(
        G().Get<Common::Model::TextList>("sheet.intros." + (known ? language : "default") + ".lessons"));
}

void IntroState::BeginStage() {
    SetStage(Stage::INTRO);
    Phrases().start = EngineTime();
}

void IntroState::PlayPompt() {
    std::string id = Phrases().CurrentId();
    if (!id.empty()) PromptAudioController::Play(id);
}

void IntroState::StartRecording() {
    // Remembers that the recording hint was seen, so Update takes later phrases from PRESENT
    // straight to RECORD_AVAILABLE.
    if (CurrentStage() == Stage::TUTORIAL_RECORD) G().Set(Keys::TUTORIAL_RECORD_SHOWN, true);
    SetStage(Stage::RECORDING);
    // The completed count rises only in Advance, so a job beyond it belongs to the current phrase.
    // After an unrecognised first try there are 0 completed and 1 job, a retry; on the second
    // phrase there are 1 and 1, a new recording.
    bool retry = Phrases().Completed() < static_cast<int>(Phrases().Jobs().size());
    Phrases().StartJob(retry);
}

void IntroState::StopRecording() {
    if (Phrases().Jobs().empty()) return;
    Phrases().Jobs().back()->StopRecording();
    // Until one recording has been confirmed the stage waits for its result; after that the
    // phrases go on without waiting.
    if (!G().Get<bool>(Keys::CONFIRM_FIRST_RECORDING)) {
        SetStage(Stage::WAIT_FOR_FIRST_SUCCESS);
    } else {
        SetStage(Stage::PROGRESS);
        Phrases().start = EngineTime();
    }
}

void IntroState::Advance() {
    Phrases().SetCompleted(Phrases().Completed() + 1);
    if (Phrases().Completed() < Phrases().Count()) {
        BeginStage();
        return;
    }
    SetState(State::PROCESSING);
    Phrases().start = EngineTime();
    SetStage(Stage::INITIAL);
}

void IntroState::ProcessResults() {
    for (const auto& job : Phrases().Jobs()) {
        if (job->Result) job->Result->CommitResults();
    }
}

void IntroState::Finish() {
    ScreenSteps::Run(ScreenSteps::Installed().reportTutorialComplete, "reportTutorialComplete");
    // Set before onIntroComplete runs, so that step already finds the intro marked as complete.
    G().Set(Common::Model::Persist::INTRO_COMPLETE, true);
    ScreenSteps::Run(ScreenSteps::Installed().onIntroComplete, "onIntroComplete");
}

void IntroState::Update() {
    Stage stage = CurrentStage();
    if (stage == Stage::INTRO && Elapsed()) {
        SetStage(stage = Stage::PRESENT);
        PlayPompt();
    }
    if (stage == Stage::PRESENT && !G().Get<bool>(Common::Model::Vars::Audio::PLAYING)) {
        SetStage(G().Get<bool>(Keys::TUTORIAL_RECORD_SHOWN) ? Stage::RECORD_AVAILABLE
                                                            : Stage::TUTORIAL_RECORD);
    }
    // Tests for jobs first, because back() on an empty list is undefined.
    if (stage == Stage::WAIT_FOR_FIRST_SUCCESS && !Phrases().Jobs().empty() &&
        Phrases().Jobs().back()->Done) {
        const auto& last = Phrases().Jobs().back();
        // Only a result marked unrecognised asks for another try; a job that ended with no result
        // goes on like a recognised one.
        if (last->Result && last->Result->unrecognized) {
            SetStage(Stage::TUTORIAL_UNRECOGNIZED);
        } else {
            G().Set(Keys::CONFIRM_FIRST_RECORDING, true);
            SetStage(stage = Stage::PROGRESS);
            // PROGRESS lasts its second from the moment the result arrived, not from the end of
            // the recording.
            Phrases().start = EngineTime();
        }
    }
    if (stage == Stage::PROGRESS && Elapsed()) Advance();
    if (CurrentState() == State::PROCESSING && Phrases().AllJobsDone()) {
        // Leaving PROCESSING here keeps the results from being committed again on the next frame.
        SetState(State::VOICE_PRINT);
        ProcessResults();
    }
}

} // namespace MERAK::LQ
