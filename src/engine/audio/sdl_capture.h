#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/capture_backend.h"

namespace tavimo::engine::audio {

// Captures the system's default recording device through SDL2, converted by SDL to mono 16 kHz floats,
// on SDL's audio thread.
class SdlCapture : public CaptureBackend {
public:
    SdlCapture() = default;
    ~SdlCapture() override;
    SdlCapture(const SdlCapture&) = delete;
    SdlCapture& operator=(const SdlCapture&) = delete;

    // Fails with "No microphone found" when SDL lists no recording device, or with SDL's own reason.
    bool Start(MicrophoneRing& ring, std::string& error) override;
    std::vector<std::string> Devices() const override;

private:
    std::uint32_t device_ = 0;
    bool audio_initialised_ = false;
};

}  // namespace tavimo::engine::audio
