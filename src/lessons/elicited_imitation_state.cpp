/*
 * Runs the assessment as two nested machines kept in global variables: the state says which page
 * is shown, the stage where the current phrase stands. Start draws the phrases, Accept begins the
 * first, and Update, run every frame, moves the stages on by time and by the end of the audio.
 * Only RECORD_AVAILABLE and RECORDING wait for a call from outside, StartRecording and
 * StopRecording. The timed stages share one start time, which has to be set whenever such a stage
 * begins.
 */
#include "lessons/elicited_imitation_state.h"

#include <chrono>

#include "app/frame_callbacks.h"
#include "lessons/lesson_record.h"
#include "lessons/phrase_sequence.h"
#include "lessons/screen_steps.h"
#include "model/globals.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"
#include "voice/recognition_job.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Keys = Common::Model::Vars::ElicitedImitation;

namespace {

constexpr int kPhrases = 2;
// Bounds the search for a phrase with model audio, which would not end on a sheet that has none.
constexpr int kMaxDraws = 101;

struct Assessment {
    PhraseSequence phrases{{Keys::COMPLETED, Keys::COUNT, Keys::ID}};
    // Seeded from the clock so that runs differ; Seed replaces this for repeatable draws.
    std::mt19937 random{static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
};

Assessment& The() {
    static Assessment assessment;
    return assessment;
}

Globals& G() {
    return Globals::Instance();
}
void SetState(ElicitedImitationState::State state) {
    G().Set(Keys::STATE, state);
}
void SetStage(ElicitedImitationState::Stage stage) {
    G().Set(Keys::STAGE, stage);
}
// More than one second since the shared start time: a stage begun at 5.0 is over on the first
// frame after 6.0.
bool Elapsed() {
    return EngineTime() > The().phrases.start + 1.0;
}

// Start calls this on every run, but the callback must be added once only, or Update would run
// several times a frame.
void FirstUse() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    The().phrases.Publish();
    Common::Utils::FrameCallbacks::Instance().AddEveryFrame(
        Common::Utils::FrameCallbacks::Callback::Free(&ElicitedImitationState::Update));
}

// A random lesson, preferring one with model audio; the last drawn even without.
std::string DrawLesson() {
    auto ids = G().Get<Common::Model::TextList>("sheet.lessons");
    // Must come before the distribution: with no ids, size() - 1 would wrap round to the largest
    // index.
    if (ids.empty()) return "";
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    std::string id;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        // Draws are independent, so the same lesson can come up for both phrases.
        id = ids[pick(The().random)];
        if (PromptAudioController::HasModelAudio(id)) break;
    }
    return id;
}

} // namespace

void ElicitedImitationState::Seed(unsigned seed) {
    The().random.seed(seed);
}

ElicitedImitationState::State ElicitedImitationState::CurrentState() {
    return G().Get<State>(Keys::STATE);
}
ElicitedImitationState::Stage ElicitedImitationState::CurrentStage() {
    return G().Get<Stage>(Keys::STAGE);
}

void ElicitedImitationState::Start() {
    FirstUse();
    SetState(State::INSTRUCTIONS);
    The().phrases.Clear();
    std::vector<std::string> ids;
    for (int phrase = 0; phrase < kPhrases; ++phrase)
        ids.push_back(DrawLesson());
    The().phrases.SetContent(std::move(ids));
}

void ElicitedImitationState::Accept() {
    SetState(State::PROMPT);
    BeginStage();
}

void ElicitedImitationState::Abort() {
    State state = CurrentState();
    if (state == State::COMPLETE || state == State::INSTRUCTIONS)
        ScreenSteps::Run(ScreenSteps::Installed().onAbortConfirmed, "onAbortConfirmed");
    else
        ScreenSteps::Run(ScreenSteps::Installed().onLessonAbort, "onLessonAbort");
}

void ElicitedImitationState::BeginStage() {
    SetStage(Stage::INTRO);
    The().phrases.start = EngineTime();
}

void ElicitedImitationState::StartRecording() {
    SetStage(Stage::RECORDING);
    // Passes no retry: StopRecording counts the phrase as completed at once, so each is recorded a
    // single time.
    The().phrases.StartJob(false);
}

void ElicitedImitationState::StopRecording() {
    PhraseSequence& phrases = The().phrases;
    // Counted when the recording ends, not when it is judged; the results are awaited together in
    // PROCESSING.
    phrases.SetCompleted(phrases.Completed() + 1);
    SetStage(Stage::PROGRESS);
    phrases.start = EngineTime();
    if (!phrases.Jobs().empty()) phrases.Jobs().back()->StopRecording();
}

void ElicitedImitationState::Advance() {
    PhraseSequence& phrases = The().phrases;
    // With two phrases, a count of 1 starts the next and a count of 2 goes on to PROCESSING.
    if (phrases.Completed() < phrases.Count()) {
        BeginStage();
        return;
    }
    SetState(State::PROCESSING);
    phrases.start = EngineTime();
    // No step in Update acts on INITIAL, so the stages rest while the jobs finish.
    SetStage(Stage::INITIAL);
}

void ElicitedImitationState::Update() {
    PhraseSequence& phrases = The().phrases;
    Stage stage = CurrentStage();
    if (stage == Stage::INTRO && Elapsed()) {
        // The local copy is updated along with the global, so the next test sees PRESENT in this
        // same frame.
        SetStage(stage = Stage::PRESENT);
        std::string id = phrases.CurrentId();
        if (!id.empty()) PromptAudioController::Play(id);
    }
    if (stage == Stage::PRESENT && !G().Get<bool>(Common::Model::Vars::Audio::PLAYING)) {
        SetStage(stage = Stage::WAIT);
        // Restarts the second, so WAIT is measured from the end of the audio and cannot already be
        // over in the test below.
        phrases.start = EngineTime();
    }
    if (stage == Stage::WAIT && Elapsed()) SetStage(Stage::RECORD_AVAILABLE);
    if (stage == Stage::PROGRESS && Elapsed()) Advance();
    if (CurrentState() == State::PROCESSING && phrases.AllJobsDone()) {
        // Leaving PROCESSING makes this block run once per assessment.
        SetState(State::COMPLETE);
        auto scores = std::make_shared<Common::Model::IntList>();
        for (const auto& job : phrases.Jobs()) {
            // A job that ended without a result adds no entry, so the list can be shorter than the
            // number of phrases.
            if (job->Result) scores->push_back(job->Result->Percent());
        }
        G().Set(Keys::RESULT, scores);
    }
}

} // namespace MERAK::LQ
