#pragma once

#include <cstddef>
#include <functional>

#include "engine/http_client.h"
#include "engine/task.h"

namespace MERAK::LQ {

// How the services reach their remote endpoints: through the active frame loop's HTTP client, with
// every reply bounded in time and size. Main thread only.
struct ServiceHttp {
    // Replies of the account, analytics and report endpoints are small JSON documents or nothing.
    static constexpr std::size_t kMaxReplyBytes = 256u * 1024u;
    static constexpr double kTimeoutSeconds = 10.0;
    // A positive number of seconds here replaces kTimeoutSeconds (slow links, tests).
    static constexpr const char* TIMEOUT_SETTING = "env.service_timeout_seconds";

    // A request to `url` with the services' bounds.
    static tavimo::engine::HttpRequest Request(std::string method, std::string url);
    static tavimo::engine::HttpRequest
    FormPost(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);

    // The active frame loop's client; throws std::logic_error when no frame loop runs.
    static tavimo::engine::HttpClient& Client();

    // Starts a task of the frame-callback hub.
    static tavimo::engine::TaskHandle Start(tavimo::engine::Task task);

    // Sends a request and does not wait for its reply (the reply is dropped unread).
    static void FireAndForget(tavimo::engine::HttpRequest request);

    // Sends a request and blocks until its reply, polling the client: for the start-up steps that
    // must wait. A request still under way after the request's time-out is cancelled and answered
    // with the error "Timeout was reached".
    static tavimo::engine::HttpReply FetchNow(tavimo::engine::HttpRequest request);

    // True for an address whose host is the loopback interface (127.0.0.0/8, ::1, localhost).
    static bool IsLoopback(std::string_view url);
};

} // namespace MERAK::LQ
