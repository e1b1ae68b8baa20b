#pragma once

#include <mutex>
#include <span>
#include <vector>

namespace tavimo::engine::audio {

// The looping capture buffer the microphone writes into: one second of mono 16 kHz float samples.
// A capture backend writes from its own thread; the app copies samples out on the main thread. Both
// sides take a short lock, so a reader never sees a half-written sample run.
class MicrophoneRing {
public:
    static constexpr int kFrequency = 16000;
    static constexpr int kLengthSeconds = 1;
    static constexpr int kSampleCount = kFrequency * kLengthSeconds;

    MicrophoneRing();

    // Appends samples at the write index, wrapping at the end of the ring; a run longer than the ring
    // keeps only its last second, as a real capture loop would.
    void Write(std::span<const float> samples);

    // Index in the ring of the next sample to be written.
    int WriteIndex() const;

    // Copies out.size() samples starting at `index` (taken modulo the ring length), wrapping at the end.
    void CopyOut(int index, std::span<float> out) const;

private:
    mutable std::mutex lock_;
    std::vector<float> samples_;
    int write_index_ = 0;
};

}  // namespace tavimo::engine::audio
