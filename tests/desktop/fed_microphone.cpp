#include "fed_microphone.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo::test {

FedMicrophone::FedMicrophone(std::filesystem::path pipe) : pipe_(std::move(pipe)) {
    if (mkfifo(pipe_.c_str(), 0600) != 0) {
        error_ = "cannot make the pipe " + pipe_.string() + ": " + std::strerror(errno);
        return;
    }
    // Reading and writing: Linux opens a pipe so at once, and the app's reader then finds a writer.
    descriptor_ = open(pipe_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) error_ = "cannot open the pipe " + pipe_.string() + ": " + std::strerror(errno);
}

FedMicrophone::~FedMicrophone() {
    Close();
}

void FedMicrophone::Close() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
}

bool FedMicrophone::Say(const std::vector<float>& samples, double boundSeconds) {
    if (descriptor_ < 0) return false;
    const auto* bytes = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size() * sizeof(float);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (left > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        const ssize_t written = write(descriptor_, bytes, left);
        if (written > 0) {
            bytes += written;
            left -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        // The pipe is full: the app takes a device buffer at a time, in real time.
        pollfd wait{descriptor_, POLLOUT, 0};
        poll(&wait, 1, 50);
    }
    return true;
}

} // namespace tavimo::test
