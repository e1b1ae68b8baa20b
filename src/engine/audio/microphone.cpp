#include "engine/audio/microphone.h"

#include "engine/log.h"

namespace tavimo::engine::audio {

Microphone& Microphone::Instance() {
    static Microphone instance;
    return instance;
}

void Microphone::SetBackend(std::unique_ptr<CaptureBackend> backend) {
    // The old backend may still be writing from its own thread: it goes before its ring does.
    backend_ = std::move(backend);
    ring_.reset();
    started_ = false;
    if (backend_) backend_->SetDevice(device_);
}

void Microphone::SetDevice(std::string name) {
    device_ = std::move(name);
    if (backend_) backend_->SetDevice(device_);
}

bool Microphone::Restart() {
    // The backend stops writing before its ring goes.
    if (backend_ && started_) backend_->Stop();
    started_ = false;
    return Start();
}

bool Microphone::Start() {
    if (!backend_) {
        last_error_ = "no capture source is attached, so nothing can be recorded";
        Log("Microphone: " + last_error_);
        return false;
    }
    if (started_) return true;
    ring_ = std::make_unique<MicrophoneRing>();
    last_error_.clear();
    started_ = backend_->Start(*ring_, last_error_);
    if (!started_) LogError("Microphone: " + last_error_);
    return started_;
}

void Microphone::Pump() {
    if (started_) backend_->Pump();
}

std::vector<std::string> Microphone::Devices() const {
    return backend_ ? backend_->Devices() : std::vector<std::string>{};
}

} // namespace tavimo::engine::audio
