#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavimo::test {

// A microphone a test speaks into: a named pipe that SDL's "disk" audio driver reads as its
// recording device (SDL_DISKAUDIOFILEIN), in the format the app opens capture with (mono 32-bit
// floats at 16 kHz, the machine's byte order). Until something is said the app hears nothing at all
// (its capture waits on the pipe); once the pipe is closed it hears silence. The test keeps a writer
// open from the start so that the app's open of the pipe never waits.
class FedMicrophone {
public:
    explicit FedMicrophone(std::filesystem::path pipe);
    ~FedMicrophone();
    FedMicrophone(const FedMicrophone&) = delete;
    FedMicrophone& operator=(const FedMicrophone&) = delete;

    // Whether the pipe was made; when not, `Error()` says why.
    bool Ready() const { return descriptor_ >= 0; }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Path() const { return pipe_; }

    // Hands `samples` to the app, which takes them at the pace of a real device; false when it has
    // not taken them all within `boundSeconds`.
    bool Say(const std::vector<float>& samples, double boundSeconds);
    // Ends the recording device's input: from now on the app hears silence (and can close its device).
    void Close();

private:
    std::filesystem::path pipe_;
    int descriptor_ = -1;
    std::string error_;
};

} // namespace tavimo::test
