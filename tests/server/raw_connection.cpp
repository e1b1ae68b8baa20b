/*
 * A blocking loopback client that polls before each receive, so that a silent server cannot hold a
 * test past its deadline. ReadReply may receive more than one reply; the surplus stays in kept_,
 * and the reading methods hand it out before they touch the socket. An error on receive is treated
 * like the end of the stream.
 */
#include "raw_connection.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavimo::test {

RawConnection::RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error, and so into false, where SIGPIPE would end the test
        // program.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawConnection::ReadOnce(std::chrono::milliseconds wait) {
    if (!kept_.empty()) return std::exchange(kept_, {});
    pollfd watch{fd_, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(wait.count())) <= 0) return {};
    char buffer[1 << 16];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n <= 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

std::string RawConnection::ReadUntilClosed(std::chrono::milliseconds wait) {
    // The deadline is set once, so a server that trickles bytes cannot extend the wait.
    const auto until = std::chrono::steady_clock::now() + wait;
    std::string all = std::exchange(kept_, {});
    char buffer[1 << 16];
    while (std::chrono::steady_clock::now() < until) {
        pollfd watch{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // The time left can round down to 0 or have turned negative since the loop's check, and
        // poll takes a negative timeout as no limit. At least 1 ms keeps the wait bounded.
        if (poll(&watch, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) break;
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
}

std::string RawConnection::ReadReply(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    std::string all = std::exchange(kept_, {});
    char buffer[1 << 16];
    for (;;) {
        // Looks at the bytes in hand before receiving, so a reply already held in kept_ returns at
        // once.
        const std::size_t head_end = all.find("\r\n\r\n");
        if (head_end != std::string::npos) {
            std::size_t length = 0;
            // The name must match in this exact case and spacing, and lie inside the head; 16 is
            // its length with colon and space. Without it the body counts as empty.
            const std::size_t field = all.find("Content-Length: ");
            if (field != std::string::npos && field < head_end)
                length = std::strtoul(all.c_str() + field + 16, nullptr, 10);
            // The 4 is the blank line: a head ending at 40 with a length of 5 makes a reply of 49
            // bytes, and the rest is kept for the next read.
            if (all.size() >= head_end + 4 + length) {
                kept_ = all.substr(head_end + 4 + length);
                return all.substr(0, head_end + 4 + length);
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd watch{fd_, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) return {};
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        all.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads and drops whatever still arrives, because the end of the stream shows up after the pending
// data. It does not look at kept_.
bool RawConnection::ClosedWithin(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd watch{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (poll(&watch, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) return false;
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

} // namespace tavimo::test
