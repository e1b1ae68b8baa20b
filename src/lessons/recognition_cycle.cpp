/*
 * Drives one recording from button press to judged result. The state lives in a global variable,
 * while the job and an error flag stay in the object. A press creates a job and attaches
 * listeners, a release stops it, and the job's own events then lead to RESULTS or ERROR. The
 * listeners capture a plain this, so the cycle must outlive any job that can still report.
 */
#include "lessons/recognition_cycle.h"

#include "model/globals.h"
#include "model/vars.h"
#include "views/prompt_audio_controller.h"
#include "voice/audio_clip_container.h"
#include "voice/recognition_job.h"

namespace MERAK::LQ {

using Common::Model::Globals;
using Common::Model::Vars;

RecognitionCycle::RecognitionCycle(std::string stateKey, std::string summaryKey,
                                   std::function<LessonRecord::Provider()> currentRecord)
    : stateKey_(std::move(stateKey)), summaryKey_(std::move(summaryKey)),
      currentRecord_(std::move(currentRecord)) {}

RecogntionState RecognitionCycle::State() const {
    return Globals::Instance().Get<RecogntionState>(stateKey_);
}

void RecognitionCycle::SetState(RecogntionState state) {
    Globals::Instance().Set(stateKey_, state);
}

void RecognitionCycle::Reset() {
    SetState(RecogntionState::FRESH);
    job_.reset();
    error_ = false;
}

void RecognitionCycle::StartRecording() {
    error_ = false;
    PromptAudioController::Stop();
    std::string text = currentRecord_()->Get<std::string>(Vars::Prompt::TEXT);
    auto job = RecognitionJob::Create(text);
    // The listeners compare the job with the current one, so a replaced job reports to nobody.
    job->onComplete.push_back([this](RecognitionJob& done) { OnRecognitionComplete(done); });
    job->onError.push_back([this](RecognitionJob& failed) { OnRecognitionError(failed); });
    // Made current before it starts, so an event raised during the start already passes the
    // identity test in the handlers.
    job_ = job;
    job->StartRecording();
    // A first take from FRESH becomes RECORDING_FRESH, while a retry from RESULTS or ERROR becomes
    // RECORDING_DIRTY.
    SetState(State() == RecogntionState::FRESH ? RecogntionState::RECORDING_FRESH
                                               : RecogntionState::RECORDING_DIRTY);
}

void RecognitionCycle::StopRecording() {
    if (!job_) return;
    job_->StopRecording();
    SetState(error_ ? RecogntionState::ERROR : RecogntionState::PROCESSING_FRESH);
}

void RecognitionCycle::OnRecognitionError(RecognitionJob& job) {
    if (job_.get() != &job) return;
    // While the button is held, a failure is only remembered, and StopRecording turns it into
    // ERROR on release. After the release the state is PROCESSING_FRESH, so it changes at once.
    error_ = true;
    if (State() == RecogntionState::PROCESSING_FRESH) SetState(RecogntionState::ERROR);
}

void RecognitionCycle::OnRecognitionComplete(RecognitionJob& job) {
    if (job_.get() != &job) return;
    LessonRecord::Provider record = currentRecord_();
    record->Set(Vars::Results::RECOGNIZER, job.Result);
    Globals::Instance().Set(summaryKey_, job.Result ? job.Result->Percent() : 0);
    if (auto old = record->Get<std::shared_ptr<AudioClipContainer>>(Vars::Results::RECORDED_AUDIO))
        old->clip.reset();
    auto container = std::make_shared<AudioClipContainer>();
    container->clip = job.GetAudioClip();
    record->Set(Vars::Results::RECORDED_AUDIO, Common::Model::Value(container));
    SetState(RecogntionState::RESULTS);
}

void RecognitionCycle::CommitAndDrop() {
    if (!job_) return;
    // A take replaced before this call is not committed here, and dropping the job keeps a second
    // call from committing the same result twice.
    if (job_->Result) job_->Result->CommitResults();
    job_.reset();
}

} // namespace MERAK::LQ
