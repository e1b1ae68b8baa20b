#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "voice/audio_chunk.h"

namespace MERAK::LQ {

class MicrophoneData;

// One reader of the microphone with its own read position: a recording moves it over the ring that
// runs all the time.
class MicrophoneStream {
public:
    using ChunkListener = std::function<void(const AudioChunkBatch&)>;

    explicit MicrophoneStream(int chunkSize);
    MicrophoneStream(int chunkSize, MicrophoneData& microphone);
    ~MicrophoneStream();
    MicrophoneStream(const MicrophoneStream&) = delete;
    MicrophoneStream& operator=(const MicrophoneStream&) = delete;

    // Puts the read position 0.1 s before the write index, so a recording begins with a short pre-roll.
    void Start();

    // Chunks from the read position up to the write index, advancing the position.
    AudioChunkBatch GetChunks(bool includeLastOddChunk);

    // While at least one listener is registered the stream reads once per frame and hands every batch
    // (possibly empty) to all listeners. Listeners are named by their owner.
    void AddOnReadCallback(const void* owner, ChunkListener listener);
    void RemoveOnReadCallback(const void* owner);

    int recordingPosition() const { return recordingPosition_; }
    int chunkSize() const { return chunkSize_; }

private:
    void OnFrame();

    MicrophoneData& microphone_;
    int recordingPosition_ = 0;
    int chunkSize_;
    std::vector<std::pair<const void*, ChunkListener>> onRead;
};

}  // namespace MERAK::LQ
