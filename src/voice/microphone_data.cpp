/*
 * Passes captured audio from the microphone's ring buffer to its readers. On each update the
 * script pumps the microphone and then calls its listeners, which can fetch new samples through
 * GetChunks. Each reader holds its own position, an index into the ring, and reading moves it
 * towards the write index. Equal indexes mean nothing new, so a reader that falls a full lap
 * behind loses that lap unnoticed.
 */
#include "voice/microphone_data.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/log.h"
#include "engine/object_tree.h"
#include "voice/microphone_choice.h"

namespace MERAK::LQ {

using tavimo::engine::audio::MicrophoneRing;

MicrophoneDataScript::MicrophoneDataScript(tavimo::engine::audio::Microphone& microphone)
    : microphone_(microphone) {
    // The device is set before the start so that the first capture already uses the stored choice.
    MicrophoneChoice::Apply(microphone_);
    microphone_.Start();
}

void MicrophoneDataScript::Update() {
    // Comes before the silence check and the listeners, since both work on what the ring then
    // holds.
    microphone_.Pump();
    if (suspiciouslySilent_) CheckSilence();
    if (onRead.empty()) return;
    // A listener may remove itself (a stream that has read its last chunk): call a snapshot.
    auto listeners = onRead;
    // Each call has its own try block, so one failing listener does not keep the rest from
    // running. A listener added during the round is first called on the next update.
    for (auto& [owner, listener] : listeners) {
        try {
            listener();
        } catch (const std::exception& error) {
            tavimo::engine::LogException(std::string("MicrophoneData listener: ") + error.what());
        } catch (...) {
            tavimo::engine::LogException("MicrophoneData listener: unknown exception");
        }
    }
}

// Walks from the last checked position to the write index, one sample at a time. The first sample
// that is not exactly zero clears the flag, after which Update no longer calls this; until then
// the position carries over, so later checks resume there.
void MicrophoneDataScript::CheckSilence() {
    const MicrophoneRing* ring = microphone_.Ring();
    if (!ring) return;
    int write = ring->WriteIndex();
    float sample = 0.0f;
    while (silentCheckPosition != write) {
        ring->CopyOut(silentCheckPosition, std::span<float>(&sample, 1));
        if (sample != 0.0f) {
            suspiciouslySilent_ = false;
            return;
        }
        silentCheckPosition = (silentCheckPosition + 1) % MicrophoneRing::kSampleCount;
    }
}

// An owner has one listener: adding again replaces it in place and keeps its turn in the order.
// The pointer serves only as an identity and is not dereferenced.
void MicrophoneDataScript::AddOnRead(const void* owner, std::function<void()> listener) {
    auto found = std::find_if(onRead.begin(), onRead.end(), [&](auto& entry) { return entry.first == owner; });
    if (found != onRead.end()) {
        found->second = std::move(listener);
    } else {
        onRead.emplace_back(owner, std::move(listener));
    }
}

void MicrophoneDataScript::RemoveOnRead(const void* owner) {
    std::erase_if(onRead, [&](auto& entry) { return entry.first == owner; });
}

MicrophoneData& MicrophoneData::Instance() {
    static MicrophoneData instance = [] {
        tavimo::engine::ObjectTree& tree = tavimo::engine::ObjectTree::Instance();
        tavimo::engine::GameObject& object = tree.CreateObject("MicrophoneData");
        tree.KeepAcrossScenes(object);
        return MicrophoneData(
            object.AddComponent<MicrophoneDataScript>(tavimo::engine::audio::Microphone::Instance()));
    }();
    return instance;
}

MicrophoneData::MicrophoneData(tavimo::engine::audio::Microphone& microphone)
    : dataScript_(std::make_shared<MicrophoneDataScript>(microphone)) {}

MicrophoneData::MicrophoneData(std::shared_ptr<MicrophoneDataScript> script) : dataScript_(std::move(script)) {}

int MicrophoneData::RecordingPosition() const {
    const MicrophoneRing* ring = dataScript_->mainRecordingClip();
    // Without a ring the answer is 0, which is also a valid index.
    return ring ? ring->WriteIndex() : 0;
}

int MicrophoneData::PastRecordingPosition(double seconds) const {
    // nearbyint rounds ties to even under the default rounding mode.
    int position = RecordingPosition() - static_cast<int>(std::nearbyint(seconds * MicrophoneRing::kFrequency));
    // With the write index at 100 and 300 samples to go back, -200 becomes kSampleCount - 200. One
    // correction is enough only while the span is no longer than the ring.
    if (position < 0) position += MicrophoneRing::kSampleCount;
    return position;
}

AudioChunkBatch MicrophoneData::GetChunks(int& position, int frameSize, bool includeLastOddChunk) const {
    AudioChunkBatch batch;
    const MicrophoneRing* ring = dataScript_->mainRecordingClip();
    if (!ring) {
        tavimo::engine::LogWarning("Main recording clip is null");
        return batch;
    }
    constexpr int length = MicrophoneRing::kSampleCount;
    int write = ring->WriteIndex();
    if (write == position) return batch;
    int available = write - position;
    // The write index has wrapped: a reader 10 samples before the end with the write index at 5
    // has 15 available.
    if (available < 0) available += length;
    // Advances the caller's position by what it copied, so samples left unread are still there for
    // the next call.
    auto read = [&](int count) {
        AudioChunk chunk(static_cast<std::size_t>(std::max(count, 0)));
        ring->CopyOut(position, chunk);
        batch.push_back(std::move(chunk));
        position = (position + count) % length;
    };
    if (frameSize > 0) {
        // The strict comparison leaves a last full frame as the remainder: 200 samples in frames
        // of 100 give one chunk here, and the other 100 go out only with includeLastOddChunk or
        // once more samples arrive.
        while (available > frameSize) {
            read(frameSize);
            available -= frameSize;
        }
    }
    if (available > 0 && includeLastOddChunk) read(available);
    return batch;
}

void MicrophoneData::AddOnRead(const void* owner, std::function<void()> listener) {
    dataScript_->AddOnRead(owner, std::move(listener));
}

void MicrophoneData::RemoveOnRead(const void* owner) { dataScript_->RemoveOnRead(owner); }

}  // namespace MERAK::LQ
