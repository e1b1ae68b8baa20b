#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/http_request_reader.h"
#include "server/http_response.h"

namespace tavimo::server {

struct HttpListenerOptions {
    std::string host = "127.0.0.1";
    int port = 0;       // 0: an ephemeral port
    int backlog = 1024; // connections the kernel holds before they are accepted
    // From a request's first byte until its headers are in, and from then until its body is in.
    std::chrono::milliseconds header_timeout{10000};
    std::chrono::milliseconds body_timeout{30000};
    // A kept-alive connection with no request under way is closed after this.
    std::chrono::milliseconds idle_timeout{60000};
    // A client that does not take its reply in this long loses the connection.
    std::chrono::milliseconds write_timeout{30000};
    std::size_t max_connections = 4096; // beyond it the longest idle connection is closed
    std::size_t request_threads = 2;    // threads that run the handler
    HttpLimits limits;
};

// The voice server's HTTP/1.1 transport: one thread watches every connection (epoll), reading
// requests under time-outs and writing replies, so a slow or idle client costs a file descriptor
// and never a thread; complete requests go to a few handler threads. A handler answers through its
// `respond` callback, at once or later from any thread (after a decode, for one). Each reply leaves
// in one write on a socket without small-write delay. Requests on one connection are answered in
// order, one at a time.
class HttpListener {
public:
    // Call exactly once; calls after Stop are ignored.
    using Respond = std::function<void(HttpResponse response)>;
    using Handler = std::function<void(HttpRequest request, Respond respond)>;

    HttpListener(HttpListenerOptions options, Handler handler);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Binds and listens, refusing a port another socket is bound to (no port sharing); returns the
    // port. Throws std::runtime_error with the address and the reason.
    int Bind();
    // Serves on a thread of its own; Bind first.
    void Start();
    // Stops accepting, closes every connection (idle ones at once) and waits for the threads. Replies
    // still being made are dropped. Safe to call more than once.
    void Stop();

    int Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavimo::server
