// Quitting the frame loop with the network in use: requests under way go out first, and no kept-alive
// connection is left open for a server to wait on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/clock.h"
#include "engine/frame_loop.h"

namespace tavimo::engine {
namespace {

// A one-connection HTTP/1.1 server on a loopback port, written on plain sockets so the test can see
// what the client does with the connection: it answers every request with a kept-alive "ok" (or
// never, when told to stay silent) and records when the client closes the connection.
class KeepAliveServer {
public:
    explicit KeepAliveServer(bool silent = false) : silent_(silent) {
        listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listen_fd_, 4);
        socklen_t length = sizeof address;
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~KeepAliveServer() {
        shutdown(listen_fd_, SHUT_RDWR);
        close(listen_fd_);
        Join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Waits for the server's thread to end: the client closed the connection, or the safety bound
    // passed (then ClosedByClient stays false).
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    bool ClosedByClient() const { return closed_by_client_; }
    std::vector<std::string> Paths() {
        std::lock_guard hold(lock_);
        return paths_;
    }

private:
    void Serve() {
        const int connection = accept(listen_fd_, nullptr, nullptr);
        if (connection < 0) return;
        // Only keeps a broken test from hanging; nothing is measured.
        timeval bound{20, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n == 0) closed_by_client_ = true;
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            // Bodies are small and sent with their headers; a request ends at its blank line plus
            // its Content-Length.
            for (std::size_t end; (end = pending.find("\r\n\r\n")) != std::string::npos;) {
                std::size_t body = 0;
                if (auto at = pending.find("Content-Length: "); at != std::string::npos && at < end)
                    body = std::stoul(pending.substr(at + 16));
                if (pending.size() < end + 4 + body) break;
                const std::size_t space = pending.find(' ');
                {
                    std::lock_guard hold(lock_);
                    paths_.push_back(pending.substr(space + 1, pending.find(' ', space + 1) - space - 1));
                }
                pending.erase(0, end + 4 + body);
                if (silent_) continue;
                const std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok";
                send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
        close(connection);
    }

    bool silent_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> closed_by_client_{false};
    std::mutex lock_;
    std::vector<std::string> paths_;
};

struct FrameLoopQuitTest : ::testing::Test {
    ObjectTree tree;
    ManualClock clock;
    FrameLoop loop{tree, clock};

    std::optional<HttpReply> Fetch(const std::string& url) {
        std::optional<HttpReply> reply;
        HttpRequest request;
        request.url = url;
        loop.Http().Start(request, [&](HttpReply result) { reply = std::move(result); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!reply && std::chrono::steady_clock::now() < deadline) {
            loop.Http().WaitForActivity(0.1);
            loop.RunFrame();
        }
        return reply;
    }
};

TEST_F(FrameLoopQuitTest, QuittingClosesTheKeptAliveConnection) {
    KeepAliveServer server;
    std::optional<HttpReply> reply = Fetch(server.Url("/first"));
    ASSERT_TRUE(reply && reply->Ok());
    loop.RequestQuit();
    server.Join();
    EXPECT_TRUE(server.ClosedByClient());
}

// A chain like a voice session's end: each request is sent from the completion of the one before.
Task SendChain(HttpClient& http, std::string base, std::vector<std::string>& completed) {
    for (const char* path : {"/end-session", "/get-result", "/delete-recognizer"}) {
        HttpReply reply = co_await http.Get(base + path);
        if (reply.Ok()) completed.push_back(path);
    }
}

TEST_F(FrameLoopQuitTest, RequestsUnderWayAtQuitAreSentFirst) {
    KeepAliveServer server;
    std::vector<std::string> completed;
    TaskHandle chain = loop.Tasks().Start(SendChain(loop.Http(), server.Url(""), completed));
    loop.RequestQuit();
    EXPECT_EQ(completed, (std::vector<std::string>{"/end-session", "/get-result", "/delete-recognizer"}));
    server.Join();
    EXPECT_EQ(server.Paths(), completed);
    EXPECT_TRUE(server.ClosedByClient());
}

TEST_F(FrameLoopQuitTest, ARequestThatIsNeverAnsweredIsDroppedAtQuit) {
    KeepAliveServer server(/*silent=*/true);
    bool completed = false;
    HttpRequest request;
    request.url = server.Url("/never");
    loop.Http().Start(request, [&](HttpReply) { completed = true; });
    loop.RequestQuit();
    EXPECT_TRUE(loop.QuitRequested());
    EXPECT_EQ(loop.Http().InFlight(), 0u);
    EXPECT_FALSE(completed);
    server.Join();
    EXPECT_EQ(server.Paths(), std::vector<std::string>{"/never"});
    EXPECT_TRUE(server.ClosedByClient());
}

} // namespace
} // namespace tavimo::engine
