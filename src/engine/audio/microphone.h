#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/capture_backend.h"
#include "engine/audio/microphone_ring.h"

namespace tavimo::engine::audio {

// The platform's microphone: one capture backend looping into one ring. Main thread only.
class Microphone {
public:
    static Microphone& Instance();

    // Replaces the backend (and drops any ring it filled); the next Start uses the new one.
    void SetBackend(std::unique_ptr<CaptureBackend> backend);

    // Starts the backend looping into a fresh one-second ring. False, with a logged message, when there is
    // no backend or it cannot start; the ring then stays absent.
    bool Start();
    // The device to record from, by name (empty: the system's default); applies from the next Start.
    void SetDevice(std::string name);
    const std::string& Device() const { return device_; }
    // Stops the capture and starts it again in a fresh ring (on the device set last). What Start returns.
    bool Restart();

    // Why the last Start failed, in the backend's words; empty after a start that worked.
    const std::string& LastError() const { return last_error_; }

    // The ring being filled, or null until capture has started.
    const MicrophoneRing* Ring() const { return started_ ? ring_.get() : nullptr; }

    // Lets a main-thread backend deliver its next piece.
    void Pump();

    std::vector<std::string> Devices() const;

private:
    std::unique_ptr<MicrophoneRing> ring_;
    std::unique_ptr<CaptureBackend> backend_;
    bool started_ = false;
    std::string device_;
    std::string last_error_;
};

} // namespace tavimo::engine::audio
