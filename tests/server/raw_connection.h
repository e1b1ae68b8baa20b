#pragma once

#include <chrono>
#include <string>

namespace tavimo::test {

// A plain TCP connection to a loopback port, for tests that must control every byte a client sends
// and see every byte the server writes.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(const std::string& bytes);
    // What one read returns within `wait` ("" on time-out or when the server closed).
    std::string ReadOnce(std::chrono::milliseconds wait);
    // Everything until the server closes the connection or `wait` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds wait);
    // One whole reply (headers and Content-Length body), read within `wait`; "" when none came.
    std::string ReadReply(std::chrono::milliseconds wait);
    // The server has closed its side (a read returns end of stream) within `wait`.
    bool ClosedWithin(std::chrono::milliseconds wait);

private:
    int fd_ = -1;
    std::string kept_;
};

} // namespace tavimo::test
