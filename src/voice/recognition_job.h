#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "voice/audio_chunk.h"
#include "voice/microphone_stream.h"
#include "voice/recording_result.h"

namespace MERAK::SRQ::VoiceRecognition {
class CorvaneRequest;
}

namespace MERAK::LQ {

class MicrophoneData;

// One prompt spoken once and judged by the voice server: the microphone's chunks are streamed to a
// voice session while the learner speaks, and the session's reply becomes the job's Result. Jobs are
// shared (Create), so a session finishing after the flow let go of its job finds it gone and reports
// to nobody. Main thread only.
class RecognitionJob : public std::enable_shared_from_this<RecognitionJob> {
public:
    using Listener = std::function<void(RecognitionJob&)>;

    static std::shared_ptr<RecognitionJob> Create(std::string text);
    static std::shared_ptr<RecognitionJob> Create(std::string text, MicrophoneData& microphone);

    // Starts a voice session, then reads the microphone from 0.1 s ago, streaming every chunk.
    void StartRecording();
    // Collects the rest including the partial last chunk, then ends the session.
    void StopRecording();
    // Judges a stored clip: one session with the whole clip as one chunk.
    void SingleClipRequest(std::span<const float> samples);
    // The replay clip of the recording; boosts the kept samples too (at most tenfold).
    std::shared_ptr<tavimo::engine::audio::AudioClip> GetAudioClip();

    // Subscribe before starting. A failed session calls onError once; a result calls onComplete.
    std::vector<Listener> onComplete;
    std::vector<Listener> onError;

    const std::string text;
    const std::vector<std::string> Words;
    const std::string Transcript;
    const std::vector<std::string> transcripts;

    std::shared_ptr<RecordingResult> Result;
    bool Done = false;
    bool Error = false;
    std::string ErrorMessage;  // the session's failure, for callers that show it

    const AudioChunkBatch& recordbuffer() const { return recordbuffer_; }
    int length() const { return length_; }
    const std::shared_ptr<MERAK::SRQ::VoiceRecognition::CorvaneRequest>& corvaneRequest() const {
        return corvaneRequest_;
    }

private:
    RecognitionJob(std::string text, MicrophoneData& microphone);

    void StartSession();
    void AddChunk(AudioChunk chunk);
    void EndSession();

    MicrophoneStream microphoneStream;
    AudioChunkBatch recordbuffer_;
    int length_ = 0;
    std::shared_ptr<MERAK::SRQ::VoiceRecognition::CorvaneRequest> corvaneRequest_;
};

}  // namespace MERAK::LQ
