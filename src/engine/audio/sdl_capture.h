#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/capture_backend.h"

namespace tavimo::engine::audio {

// Captures a recording device (the system's default unless one is chosen) through SDL2, converted by
// SDL to mono 16 kHz floats, on SDL's audio thread.
class SdlCapture : public CaptureBackend {
public:
    SdlCapture() = default;
    ~SdlCapture() override;
    SdlCapture(const SdlCapture&) = delete;
    SdlCapture& operator=(const SdlCapture&) = delete;

    // Fails with "No microphone found" when SDL lists no recording device, or with SDL's own reason.
    // A chosen device that SDL does not list (unplugged since) gives the default, and a log line.
    bool Start(MicrophoneRing& ring, std::string& error) override;
    void Stop() override;
    void SetDevice(const std::string& name) override { chosen_ = name; }
    std::vector<std::string> Devices() const override;

private:
    std::string chosen_;
    std::uint32_t device_ = 0;
    bool audio_initialised_ = false;
};

} // namespace tavimo::engine::audio
