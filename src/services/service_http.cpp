/*
 * Builds bounded HTTP requests and sends them through the active frame loop's client, which must
 * exist before anything is sent. Callers can await a reply inside a task, drop it, or block for it
 * with FetchNow, which drives the client itself. A separate check tells whether an address points
 * at this machine.
 */
#include "services/service_http.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "app/frame_callbacks.h"
#include "engine/frame_loop.h"
#include "model/globals.h"

namespace MERAK::LQ {

namespace engine = tavimo::engine;

engine::HttpRequest ServiceHttp::Request(std::string method, std::string url) {
    engine::HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    double configured = Common::Model::Globals::Instance().Get<double>(TIMEOUT_SETTING);
    // Zero or a negative setting falls back to the default of 10 seconds.
    request.timeout_seconds = configured > 0 ? configured : kTimeoutSeconds;
    request.max_reply_bytes = kMaxReplyBytes;
    return request;
}

engine::HttpRequest ServiceHttp::FormPost(std::string url,
                                          const std::vector<std::pair<std::string, std::string>>& fields) {
    engine::HttpRequest request = Request("POST", std::move(url));
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = engine::FormEncode(fields);
    return request;
}

engine::HttpClient& ServiceHttp::Client() {
    engine::FrameLoop* loop = engine::FrameLoop::Active();
    if (loop == nullptr) throw std::logic_error("no frame loop runs, so no request can be sent");
    return loop->Http();
}

engine::TaskHandle ServiceHttp::Start(engine::Task task) {
    return Common::Utils::FrameCallbacks::Instance().StartTask(std::move(task));
}

void ServiceHttp::FireAndForget(engine::HttpRequest request) {
    Client().Start(std::move(request), [](engine::HttpReply) {});
}

engine::HttpReply ServiceHttp::FetchNow(engine::HttpRequest request) {
    engine::HttpClient& client = Client();
    std::optional<engine::HttpReply> reply;
    double limit = request.timeout_seconds > 0 ? request.timeout_seconds : kTimeoutSeconds;
    // The extra second lets the client report its own time-out first: a limit of 10 gives a
    // deadline of 11 seconds. The limit is read before the request is moved away.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit + 1.0);
    engine::HttpClient::RequestId id =
        client.Start(std::move(request), [&reply](engine::HttpReply done) { reply = std::move(done); });
    while (!reply) {
        client.Poll();
        // Poll may have delivered the reply, in which case waiting again would only add delay.
        if (reply) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The callback refers to the local `reply`, so the request is cancelled before this
            // function returns.
            client.Cancel(id);
            engine::HttpReply timedOut;
            timedOut.error = "Timeout was reached";
            return timedOut;
        }
        // The short wait avoids a busy loop and still lets the deadline be checked regularly.
        client.WaitForActivity(0.05);
    }
    return std::move(*reply);
}

bool ServiceHttp::IsLoopback(std::string_view url) {
    std::size_t start = url.find("://");
    if (start == std::string_view::npos) return false;
    std::string_view host = url.substr(start + 3);
    // The path goes first, then any user part, then the port: "localhost:8080/x" becomes
    // "localhost:8080", then "localhost".
    host = host.substr(0, host.find_first_of("/?#"));
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    // A bracketed IPv6 address contains colons, so it is handled before the port cut. Without a
    // closing bracket the compared text is empty and the answer false.
    if (host.starts_with("[")) return host.substr(0, host.find(']') + 1) == "[::1]";
    host = host.substr(0, host.find(':'));
    // Without this test a host name such as "127.example" would pass as a numeric address.
    bool dottedNumbers = host.find_first_not_of("0123456789.") == std::string_view::npos;
    return host == "localhost" || (dottedNumbers && host.starts_with("127."));
}

} // namespace MERAK::LQ
