/*
 * Runs one voice session for one prompt, either from live microphone chunks or from a stored clip.
 * Both paths go through StartSession, AddChunk and EndSession, and the answer arrives later
 * through the callbacks that StartSession installs. Those set the result or error fields before
 * calling the listeners, so a listener can read them from the job.
 */
#include "voice/recognition_job.h"

#include "engine/log.h"
#include "voice/corvane.h"
#include "voice/corvane_request.h"
#include "voice/microphone_data.h"
#include "voice/replay_clip.h"

namespace MERAK::LQ {

using MERAK::SRQ::VoiceRecognition::Corvane;
using MERAK::SRQ::VoiceRecognition::CorvaneRequest;
using MERAK::SRQ::VoiceRecognition::Recognizer_Type;

namespace {
// In samples: 5000 are 0.3125 s at the capture rate of 16000.
constexpr int kChunkSize = 5000;
}

std::shared_ptr<RecognitionJob> RecognitionJob::Create(std::string text) {
    return Create(std::move(text), MicrophoneData::Instance());
}

std::shared_ptr<RecognitionJob> RecognitionJob::Create(std::string text, MicrophoneData& microphone) {
    return std::shared_ptr<RecognitionJob>(new RecognitionJob(std::move(text), microphone));
}

// Members are initialized in declaration order, so text is ready before Words and Transcript read
// it, and Transcript before transcripts; the parameter text_ has been moved from by then.
RecognitionJob::RecognitionJob(std::string text_, MicrophoneData& microphone)
    : text(std::move(text_)),
      Words(Corvane::GetKey(text, true)),
      Transcript(Corvane::GetTranscript(text, true)),
      transcripts{Transcript},
      microphoneStream(kChunkSize, microphone) {}

void RecognitionJob::StartSession() {
    corvaneRequest_ = CorvaneRequest::Create(transcripts, Recognizer_Type::SPEECH_VERIFICATION);
    // The job owns the session and the session holds these callbacks, so capturing a strong
    // pointer would keep both alive in a cycle.
    std::weak_ptr<RecognitionJob> weak = weak_from_this();
    corvaneRequest_->OnComplete = [weak](CorvaneRequest& session, const Message& message) {
        auto job = weak.lock();
        if (!job) return;
        // A too-long token stream throws here and fails the session with the processing message.
        job->Result = RecordingResult::GetResult(session, message, job->text);
        job->Done = true;
        auto listeners = job->onComplete;
        for (auto& listener : listeners) listener(*job);
    };
    corvaneRequest_->OnError = [weak](CorvaneRequest& session, const std::string& message) {
        tavimo::engine::LogError(message);
        auto job = weak.lock();
        if (!job) return;
        // Only the failing session is dropped; a newer one started meanwhile stays.
        if (job->corvaneRequest_.get() == &session) job->corvaneRequest_.reset();
        job->Done = true;
        job->Error = true;
        job->ErrorMessage = message;
        auto listeners = job->onError;
        for (auto& listener : listeners) listener(*job);
    };
    recordbuffer_.clear();
    length_ = 0;
    corvaneRequest_->Start();
}

void RecognitionJob::AddChunk(AudioChunk chunk) {
    // After a failure the session pointer is null, yet the chunk is still stored for the replay
    // clip. Sending comes first because the push moves the samples away.
    if (corvaneRequest_) corvaneRequest_->SendData(chunk);
    length_ += static_cast<int>(chunk.size());
    recordbuffer_.push_back(std::move(chunk));
}

void RecognitionJob::EndSession() {
    if (!corvaneRequest_) return;
    // The session keeps itself alive until its last request; the job lets go now.
    std::shared_ptr<CorvaneRequest> session = std::move(corvaneRequest_);
    session->End();
}

void RecognitionJob::StartRecording() {
    StartSession();
    microphoneStream.Start();
    // Capturing this is sound because the callback is stored in a stream that is itself a member
    // of the job.
    microphoneStream.AddOnReadCallback(this, [this](const AudioChunkBatch& batch) {
        for (const AudioChunk& chunk : batch) AddChunk(chunk);
    });
}

void RecognitionJob::StopRecording() {
    // Chunks already delivered per frame lie behind the read position, so this adds only the tail.
    for (AudioChunk& chunk : microphoneStream.GetChunks(true)) AddChunk(std::move(chunk));
    microphoneStream.RemoveOnReadCallback(this);
    EndSession();
}

void RecognitionJob::SingleClipRequest(std::span<const float> samples) {
    StartSession();
    AddChunk(AudioChunk(samples.begin(), samples.end()));
    EndSession();
}

std::shared_ptr<tavimo::engine::audio::AudioClip> RecognitionJob::GetAudioClip() {
    return MakeReplayClip(recordbuffer_, kRecognitionJobReplayBoostCap);
}

}  // namespace MERAK::LQ
