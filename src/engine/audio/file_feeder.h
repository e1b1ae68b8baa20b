#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio/capture_backend.h"

namespace tavimo::engine::audio {

// Plays recorded audio into the microphone ring as if it were being spoken: each frame delivers the
// next piece of the recording, so headless runs and tests hear a file without a sound card. Frames, not
// the wall clock, set the pace; a headless loop running frames back to back replays faster than real time.
class FileFeeder : public CaptureBackend {
public:
    // At 60 frames a second a real microphone delivers this many samples a frame.
    static constexpr std::size_t kDefaultPieceSize = 267;

    // `samples` are mono 16 kHz floats; `piece_size` samples go into the ring per frame (at least 1, and
    // at most the ring length, so that a reader polling every frame never loses audio).
    explicit FileFeeder(std::vector<float> samples, std::size_t piece_size = kDefaultPieceSize);

    bool Start(MicrophoneRing& ring, std::string& error) override;
    void Pump() override;
    std::vector<std::string> Devices() const override { return {"file"}; }

    // Every sample of the recording has been delivered.
    bool Finished() const { return next_ >= samples_.size(); }
    std::size_t Delivered() const { return next_; }

private:
    std::vector<float> samples_;
    std::size_t piece_size_;
    std::size_t next_ = 0;
    MicrophoneRing* ring_ = nullptr;
};

}  // namespace tavimo::engine::audio
