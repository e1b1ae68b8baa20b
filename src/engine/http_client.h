#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/task.h"

namespace tavimo::engine {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;            // an absolute http or https address; other schemes are refused
    HttpHeaders headers;        // sent in this order
    std::string body;           // sent as is with POST
    // The whole exchange must end within this many seconds; 0 waits as long as the server keeps the
    // connection open.
    double timeout_seconds = 0.0;
    // False: a redirect is the reply itself (its 3xx status), for requests that must stay on the
    // address they were given.
    bool follow_redirects = true;
    // A longer reply fails with an error instead of filling memory.
    std::size_t max_reply_bytes = 64u * 1024u * 1024u;
};

struct HttpReply {
    long status = 0; // 0 when no reply arrived
    std::string body;
    HttpHeaders headers; // in arrival order, of the final reply after redirects
    // Empty on success. Otherwise a transport failure ("Couldn't connect to server", "Timeout was
    // reached: ...") or an HTTP error status, "HTTP " + status + " " + reason phrase; the body of an
    // error reply is kept.
    std::string error;

    bool Ok() const { return error.empty(); }
    // The first header of that name, matched without regard to letter case.
    std::optional<std::string> Header(std::string_view name) const;
};

// "a=1&b=x+y": an application/x-www-form-urlencoded body from fields in order.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

// Splits one raw header line ("Name: value\r\n") into its trimmed name and value; no value for a
// status line, a blank line or a line without a colon.
std::optional<std::pair<std::string, std::string>> ParseHeaderLine(std::string_view line);
// The status code and reason phrase of an "HTTP/1.1 404 Not Found" line.
std::optional<std::pair<long, std::string>> ParseStatusLine(std::string_view line);

class HttpClient;

// co_await client.Send(request) inside a Task gives the HttpReply. Destroying the awaiting task
// cancels the request.
class HttpAwaiter {
public:
    HttpAwaiter(HttpClient& client, HttpRequest request) : client_(&client), request_(std::move(request)) {}
    HttpAwaiter(HttpAwaiter&&) = default;
    HttpAwaiter& operator=(HttpAwaiter&&) = delete;
    ~HttpAwaiter();

    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle task);
    HttpReply await_resume() { return std::move(**reply_); }

private:
    HttpClient* client_;
    HttpRequest request_;
    std::uint64_t id_ = 0;
    std::shared_ptr<std::optional<HttpReply>> reply_ = std::make_shared<std::optional<HttpReply>>();
};

// HTTP over libcurl's multi interface, driven from the main thread: Poll, once per frame, moves every
// transfer on without blocking and runs the completions of those that ended. Certificates and host
// names are verified; redirects are followed (at most 5, http and https only).
class HttpClient {
public:
    using Completion = std::function<void(HttpReply)>;
    using RequestId = std::uint64_t;

    HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    // Cancels every request still under way; their completions do not run.
    ~HttpClient();

    // Starts a request; `done` runs from a later Poll with the reply, exactly once unless cancelled.
    // A request that cannot even start (bad address) also completes from the next Poll.
    RequestId Start(HttpRequest request, Completion done);
    // Stops a request; its completion does not run. Unknown or finished ids are ignored.
    void Cancel(RequestId id);
    // Cancels every request still under way (their completions do not run) and closes every
    // connection, the idle kept-alive ones too, so no server is left waiting on one. The client stays
    // usable; later requests open new connections.
    void CloseAll();
    void Poll();
    // Blocks until a transfer has something to do or `max_seconds` pass; for command-line loops that
    // want to wait for the network instead of spinning.
    void WaitForActivity(double max_seconds);
    std::size_t InFlight() const;

    HttpAwaiter Send(HttpRequest request) { return HttpAwaiter(*this, std::move(request)); }
    HttpAwaiter Get(std::string url, HttpHeaders headers = {});
    HttpAwaiter Post(std::string url, std::string body, HttpHeaders headers = {});

private:
    struct Transfer;
    void Finish(Transfer& transfer, int curl_code);

    void* multi_;
    RequestId next_id_ = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
};

} // namespace tavimo::engine
