#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tavimo::test {

// An HTTP server on 127.0.0.1 standing in for a remote service: it records every request and answers
// each path as the test says (404 for paths it was not told about). With `selfSigned`, it speaks
// HTTPS with a freshly made self-signed certificate that no client should trust.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> headers;
        std::string body;
        std::optional<std::string> Header(const std::string& name) const;
    };
    struct Reply {
        Reply(int status = 200, std::string body = "", std::string contentType = "application/json",
              std::vector<std::pair<std::string, std::string>> headers = {}, double delaySeconds = 0)
            : status(status), body(std::move(body)), contentType(std::move(contentType)),
              headers(std::move(headers)), delaySeconds(delaySeconds) {}

        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        double delaySeconds = 0; // the reply waits this long (real time) first
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackServer(bool selfSigned = false);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:PORT" + path (https with selfSigned).
    std::string Url(const std::string& path = "") const;

    void On(const std::string& path, Handler handler);
    void On(const std::string& path, Reply reply);

    std::vector<Request> Requests(const std::string& path = "") const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool https_ = false;
    mutable std::mutex lock_;
    std::map<std::string, Handler> handlers_;
    std::vector<Request> requests_;
};

} // namespace tavimo::test
