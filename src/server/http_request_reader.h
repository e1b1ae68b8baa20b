#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimo::server {

// One HTTP/1.x request as the voice server's transport hands it to a handler.
struct HttpRequest {
    std::string method;
    std::string target;                                       // as sent: path and query
    std::string path;                                         // the target up to "?"
    int minor_version = 1;                                    // HTTP/1.0 or HTTP/1.1
    std::vector<std::pair<std::string, std::string>> headers; // in order, values trimmed
    std::string body;

    // The first header of that name, matched without regard to letter case; "" when absent.
    std::string Header(std::string_view name) const;
    // Whether the client keeps the connection open after the reply (HTTP/1.1 unless "close",
    // HTTP/1.0 only with "keep-alive").
    bool KeepAlive() const;
};

struct HttpLimits {
    std::size_t max_header_bytes = 16 * 1024; // request line and headers together
    std::size_t max_headers = 64;
    std::size_t max_body_bytes = 1024 * 1024;
};

// Reads one request at a time from bytes as they arrive on a connection, validating as it goes: the
// request line, header syntax, header size and count, and the body length (Content-Length only;
// transfer codings are refused). Not thread-safe; one per connection.
class HttpRequestReader {
public:
    enum class State { Reading, Complete, Failed };

    explicit HttpRequestReader(HttpLimits limits = {});

    // Takes bytes of the stream and returns how many it used: it stops at the end of one request,
    // leaving what follows (a pipelined request) to the caller. Once Complete or Failed it takes
    // nothing until Next.
    std::size_t Feed(std::string_view bytes);

    State Current() const { return state_; }
    // Some byte of the request has arrived.
    bool Started() const { return started_; }
    // The request line and headers are in; the body (if any) is being read.
    bool HeadersDone() const { return headers_done_; }
    // The client waits for "100 Continue" before it sends the body.
    bool WantsContinue() const;

    // When Failed: the status to answer with (400, 413, 431, 501, 505) and why.
    int FailureStatus() const { return failure_status_; }
    const std::string& FailureMessage() const { return failure_message_; }

    // The complete request; the reader then starts on the next one.
    HttpRequest Take();
    // Forgets everything and waits for a new request.
    void Next();

private:
    void Fail(int status, std::string message);
    void ParseHead(std::string_view head);

    HttpLimits limits_;
    State state_ = State::Reading;
    bool started_ = false;
    bool headers_done_ = false;
    std::string head_;
    std::size_t body_length_ = 0;
    HttpRequest request_;
    int failure_status_ = 0;
    std::string failure_message_;
};

} // namespace tavimo::server
