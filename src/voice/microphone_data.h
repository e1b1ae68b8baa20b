#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/microphone.h"
#include "engine/component.h"
#include "voice/audio_chunk.h"

namespace MERAK::LQ {

// The capture component: keeps the microphone running and, once per frame, watches for the first
// sound and calls the open streams.
class MicrophoneDataScript : public tavimo::engine::Component {
public:
    static constexpr int RECORDING_LENGTH = 1;
    static constexpr int RECORDING_FREQ = 16000;

    // Starts the device chosen in the settings (MicrophoneChoice; by default the platform's) looping
    // into the ring.
    explicit MicrophoneDataScript(tavimo::engine::audio::Microphone& microphone);

    // The per-frame step: lets the capture deliver, runs the silence check, then calls every listener.
    // A listener that throws is logged and does not stop the others or the capture.
    void Update();

    // The capture ring, or null while capture has not started.
    const tavimo::engine::audio::MicrophoneRing* mainRecordingClip() const { return microphone_.Ring(); }

    // True until a sample other than exactly 0.0 has been seen.
    bool suspiciouslySilent() const { return suspiciouslySilent_; }

    // A listener is named by its owner; adding for an owner that is already listening replaces its
    // function.
    void AddOnRead(const void* owner, std::function<void()> listener);
    void RemoveOnRead(const void* owner);

protected:
    void OnFrame() override { Update(); }

private:
    void CheckSilence();

    tavimo::engine::audio::Microphone& microphone_;
    std::vector<std::pair<const void*, std::function<void()>>> onRead;
    int silentCheckPosition = 0;
    bool suspiciouslySilent_ = true;
};

// The process-wide microphone service every recording reads from.
class MicrophoneData {
public:
    // Created on first use with the object "MicrophoneData" in the process's object tree, kept across
    // scene changes, whose capture component the frame loop ticks.
    static MicrophoneData& Instance();

    // A service over a given microphone whose capture component belongs to no object: its owner calls
    // dataScript().Update() once per frame (tests do).
    explicit MicrophoneData(tavimo::engine::audio::Microphone& microphone);

    // The platform's current write index in the ring (0 before capture starts).
    int RecordingPosition() const;

    // The ring index `seconds` ago, rounded to the nearest sample (ties to even), wrapped into the ring.
    int PastRecordingPosition(double seconds) const;

    // Reads the samples between `position` and the write index as chunks of `frameSize` and advances
    // `position`. A run of exactly `frameSize` samples is held back until more arrive; the remainder is
    // returned as a shorter last chunk only when `includeLastOddChunk` is set.
    AudioChunkBatch GetChunks(int& position, int frameSize, bool includeLastOddChunk) const;

    void AddOnRead(const void* owner, std::function<void()> listener);
    void RemoveOnRead(const void* owner);

    MicrophoneDataScript& dataScript() { return *dataScript_; }

private:
    explicit MicrophoneData(std::shared_ptr<MicrophoneDataScript> script);

    std::shared_ptr<MicrophoneDataScript> dataScript_;
};

}  // namespace MERAK::LQ
