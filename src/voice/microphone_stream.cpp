/*
 * Reads the shared microphone ring for one consumer through a position of its own, which
 * MicrophoneData::GetChunks advances by reference. OnFrame and direct GetChunks calls move that
 * same position, so a chunk taken by one is not delivered by the other.
 */
#include "voice/microphone_stream.h"

#include <algorithm>

#include "voice/microphone_data.h"

namespace MERAK::LQ {

MicrophoneStream::MicrophoneStream(int chunkSize) : MicrophoneStream(chunkSize, MicrophoneData::Instance()) {}

MicrophoneStream::MicrophoneStream(int chunkSize, MicrophoneData& microphone)
    : microphone_(microphone), chunkSize_(chunkSize) {}

MicrophoneStream::~MicrophoneStream() {
    if (!onRead.empty()) microphone_.RemoveOnRead(this);
}

void MicrophoneStream::Start() { recordingPosition_ = microphone_.PastRecordingPosition(0.1); }

AudioChunkBatch MicrophoneStream::GetChunks(bool includeLastOddChunk) {
    return microphone_.GetChunks(recordingPosition_, chunkSize_, includeLastOddChunk);
}

void MicrophoneStream::AddOnReadCallback(const void* owner, ChunkListener listener) {
    auto found = std::find_if(onRead.begin(), onRead.end(), [&](auto& entry) { return entry.first == owner; });
    if (found != onRead.end()) {
        found->second = std::move(listener);
        return;
    }
    onRead.emplace_back(owner, std::move(listener));
    // Only the first listener hooks the stream into the per-frame call, and removing the last one
    // unhooks it.
    if (onRead.size() == 1) microphone_.AddOnRead(this, [this] { OnFrame(); });
}

void MicrophoneStream::RemoveOnReadCallback(const void* owner) {
    bool had = !onRead.empty();
    std::erase_if(onRead, [&](auto& entry) { return entry.first == owner; });
    if (had && onRead.empty()) microphone_.RemoveOnRead(this);
}

void MicrophoneStream::OnFrame() {
    AudioChunkBatch batch = GetChunks(false);
    // Iterating over a copy lets a listener add or remove callbacks during delivery.
    auto listeners = onRead;
    for (auto& [owner, listener] : listeners) listener(batch);
}

}  // namespace MERAK::LQ
