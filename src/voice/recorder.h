#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/enum_info.h"
#include "model/global_string_data_provider.h"
#include "voice/audio_chunk.h"
#include "voice/message.h"
#include "voice/microphone_stream.h"

namespace MERAK::SRQ::VoiceRecognition {
class CorvaneRequest;
}

namespace MERAK::LQ {

class MicrophoneData;

// The prompt lesson's recording driver. Its visible state lives in "pronunciation.RECORDING_STATE",
// "pronunciation.RECORDING_ENABLED" and "pronunciation.PREVIOUS_REQUEST_ERROR"; the prompt comes from a
// data provider ("this.data.text") and the results go back into it ("this.results.recorded_audio",
// "this.results.recognizer"). Main thread only.
class Recorder {
public:
    enum class State : std::int32_t { idle = 0, recording = 1, processing = 2 };

    static Recorder& Instance();
    explicit Recorder(MicrophoneData& microphone);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts recording the prompt bound to `provider` when idle and enabled; otherwise nothing.
    void OnStartRecording(std::shared_ptr<MERAK::Common::Model::IGlobalStringDataProvider> provider);
    // Unmutes; when recording, publishes the replay clip and hands the session its end.
    void OnStopRecording();
    // Re-enables recording and clears the error mark.
    void Reset();

    // The prompt lesson's hooks, called after a result was published or a session failed.
    std::function<void()> onRecordingSuccess;
    std::function<void()> onRecordingError;

private:
    void OnResult(MERAK::SRQ::VoiceRecognition::CorvaneRequest& session, const MERAK::SRQ::VoiceRecognition::Message& message);
    void OnError(MERAK::SRQ::VoiceRecognition::CorvaneRequest& session, const std::string& message);
    State CurrentState() const;
    void SetState(State state);
    void DispatchErrorAndMark();

    MicrophoneStream microphoneStream;
    AudioChunkBatch chunks;
    std::shared_ptr<MERAK::SRQ::VoiceRecognition::CorvaneRequest> session;
    std::shared_ptr<MERAK::Common::Model::IGlobalStringDataProvider> dataProvider;
    // Sessions outlive a recorder that is destroyed first (tests): their listeners check this.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

inline const MERAK::Common::Model::EnumInfo& DescribeEnum(Recorder::State) {
    static const MERAK::Common::Model::EnumInfo info("State", {{0, "idle"}, {1, "recording"}, {2, "processing"}});
    return info;
}

}  // namespace MERAK::LQ
