#pragma once

#include <string>
#include <vector>

namespace tavimo::engine::audio {

class MicrophoneRing;

// A source of microphone samples. It fills the ring it is started on, from its own thread (a sound
// card) or from the main thread once per frame (a file being replayed).
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // Begins filling `ring`, which outlives the backend's capture. False with `error` set when the
    // device cannot be opened.
    virtual bool Start(MicrophoneRing& ring, std::string& error) = 0;

    // Called once per frame on the main thread before the ring is read.
    virtual void Pump() {}

    // Stops filling the ring it was started on (a later Start may begin again on another).
    virtual void Stop() {}

    // The device the next Start opens, by one of the names Devices() gives; empty, or a name no
    // longer listed, is the system's default. Backends of one source ignore it.
    virtual void SetDevice(const std::string&) {}

    // Names of the capture devices the backend can see.
    virtual std::vector<std::string> Devices() const = 0;
};

} // namespace tavimo::engine::audio
