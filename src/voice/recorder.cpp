/*
 * Drives one recording at a time from idle through recording and processing back to idle, with
 * that state kept in Globals rather than in the object. OnStartRecording opens a session and feeds
 * it microphone chunks; OnStopRecording sends the tail, stores the replay clip and ends the
 * session, after which OnResult or OnError completes the cycle. A start also switches recording
 * off, and within this class only Reset switches it on again after that.
 */
#include "voice/recorder.h"

#include "engine/audio/audio_output.h"
#include "engine/log.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/vars.h"
#include "voice/audio_clip_container.h"
#include "voice/corvane_request.h"
#include "voice/data.h"
#include "voice/microphone_data.h"
#include "voice/recording_result.h"
#include "voice/replay_clip.h"

namespace MERAK::LQ {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::Vars;
using MERAK::SRQ::VoiceRecognition::CorvaneRequest;
using MERAK::SRQ::VoiceRecognition::Recognizer_Type;

namespace {
constexpr int kChunkSize = 5000;
constexpr const char* kRecognizerError = "RECOGNIZER_ERROR";

// Unmuting sets full volume, whatever the level was before.
void Mute(bool muted) { tavimo::engine::audio::AudioOutput::Instance().SetVolume(muted ? 0.0f : 1.0f); }
}  // namespace

Recorder& Recorder::Instance() {
    static Recorder instance(MicrophoneData::Instance());
    return instance;
}

Recorder::Recorder(MicrophoneData& microphone) : microphoneStream(kChunkSize, microphone) {
    SetState(State::idle);
    Globals::Instance().Set(Vars::Pronunciation::RECORDING_ENABLED, true);
}

Recorder::~Recorder() { *alive = false; }

Recorder::State Recorder::CurrentState() const {
    return Globals::Instance().Get<State>(Vars::Pronunciation::RECORDING_STATE);
}

void Recorder::SetState(State state) { Globals::Instance().Set(Vars::Pronunciation::RECORDING_STATE, state); }

void Recorder::OnStartRecording(std::shared_ptr<MERAK::Common::Model::IGlobalStringDataProvider> provider) {
    Globals& globals = Globals::Instance();
    if (!provider || CurrentState() != State::idle || !globals.Get<bool>(Vars::Pronunciation::RECORDING_ENABLED))
        return;
    SetState(State::recording);
    globals.Set(Vars::Pronunciation::RECORDING_ENABLED, false);
    dataProvider = std::move(provider);
    std::string text = dataProvider->Get<std::string>("this.data.text");

    session = CorvaneRequest::Create(Data::GetTranscripts(text), Recognizer_Type::SPEECH_VERIFICATION);
    // The listeners hold only a weak pointer, which expires when the recorder's member is
    // destroyed, so a late reply does not reach through a dangling this.
    std::weak_ptr<bool> weak = alive;
    session->OnComplete = [this, weak](CorvaneRequest& from, const Message& message) {
        if (!weak.expired()) OnResult(from, message);
    };
    session->OnError = [this, weak](CorvaneRequest& from, const std::string& message) {
        if (!weak.expired()) OnError(from, message);
    };
    session->Start();
    chunks.clear();
    microphoneStream.Start();
    microphoneStream.AddOnReadCallback(this, [this](const AudioChunkBatch& batch) {
        if (CurrentState() != State::recording) return;
        for (const AudioChunk& chunk : batch) {
            // If the session failed mid-recording, chunks are still collected so that the learner
            // gets a replay clip.
            if (session) session->SendData(chunk);
            chunks.push_back(chunk);
        }
    });
    Mute(true);
}

void Recorder::OnStopRecording() {
    // Unmuting comes before the state check so that sound returns even when no recording is
    // running.
    Mute(false);
    if (CurrentState() != State::recording) return;
    for (AudioChunk& chunk : microphoneStream.GetChunks(true)) {
        if (session) session->SendData(chunk);
        chunks.push_back(std::move(chunk));
    }
    microphoneStream.RemoveOnReadCallback(this);

    auto clip = MakeReplayClip(chunks, kRecorderReplayBoostCap);
    // Whoever still holds the previous container sees its clip released, since it is the shared
    // container that is emptied.
    if (auto previous = dataProvider->Get<std::shared_ptr<AudioClipContainer>>("this.results.recorded_audio"))
        previous->clip.reset();
    auto container = std::make_shared<AudioClipContainer>();
    container->clip = std::move(clip);
    dataProvider->Set("this.results.recorded_audio", MERAK::Common::Model::Value(container));
    chunks.clear();

    if (session) {
        // The state changes before End so that a failure raised while ending already counts as a
        // processing error in OnError.
        SetState(State::processing);
        std::shared_ptr<CorvaneRequest> ending = std::move(session);
        ending->End();
    } else {
        // The session failed while the learner was still speaking.
        SetState(State::idle);
        DispatchErrorAndMark();
    }
}

void Recorder::DispatchErrorAndMark() {
    Globals& globals = Globals::Instance();
    // The first failure only sets the mark; a second one dispatches the error. Two failures in a
    // row dispatch once, at the second, while failure, success, failure dispatches nothing because
    // OnResult clears the mark.
    if (globals.Get<bool>(Vars::Pronunciation::PREVIOUS_REQUEST_ERROR))
        MERAK::Common::Model::Dispatcher::Instance().Dispatch(kRecognizerError);
    globals.Set(Vars::Pronunciation::PREVIOUS_REQUEST_ERROR, true);
}

void Recorder::Reset() {
    Globals::Instance().Set(Vars::Pronunciation::RECORDING_ENABLED, true);
    Globals::Instance().Set(Vars::Pronunciation::PREVIOUS_REQUEST_ERROR, false);
    Mute(false);
}

void Recorder::OnResult(CorvaneRequest& from, const Message& message) {
    Globals::Instance().Set(Vars::Pronunciation::PREVIOUS_REQUEST_ERROR, false);
    SetState(State::idle);
    std::string text = dataProvider->Get<std::string>("this.data.text");
    auto result = RecordingResult::GetResult(from, message, text);
    // The result is stored before the success hook runs, so the hook can read it from the
    // provider.
    dataProvider->Set("this.results.recognizer", MERAK::Common::Model::Value(result));
    result->CommitResults();
    if (onRecordingSuccess) onRecordingSuccess();
}

void Recorder::OnError(CorvaneRequest& from, const std::string& message) {
    tavimo::engine::LogError(message);
    // A failure during recording leaves the state alone, and the learner can finish speaking; the
    // session dropped below then sends OnStopRecording into its error branch.
    if (CurrentState() == State::processing) {
        SetState(State::idle);
        DispatchErrorAndMark();
    }
    // After a stop the member is already null, and a different session must not be cleared by an
    // old one's failure.
    if (session.get() == &from) session.reset();
    if (onRecordingError) onRecordingError();
}

}  // namespace MERAK::LQ
