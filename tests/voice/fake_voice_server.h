#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tavimo::test {

// A voice server on 127.0.0.1 that speaks just enough of the protocol for client tests: it records
// every request it receives and answers as the test tells it. Requests are named by their event:
// the JSON "type" of an API request ("create-recognizer", "delete-recognizer") or the "event-type"
// header of a recognizer request ("streaming-audio", "end-session", "get-result", ...).
class FakeVoiceServer {
public:
    struct Request {
        std::string path;
        std::string event;
        std::multimap<std::string, std::string> headers;  // names as received
        std::string body;

        // The header's value, or none; names compare regardless of case.
        std::optional<std::string> Header(const std::string& name) const;
    };

    // Listens on an ephemeral port and serves on its own thread until destroyed.
    FakeVoiceServer();
    ~FakeVoiceServer();
    FakeVoiceServer(const FakeVoiceServer&) = delete;
    FakeVoiceServer& operator=(const FakeVoiceServer&) = delete;

    std::string BaseUrl() const;

    // What create-recognizer answers: the id, and a Set-Cookie header when a value is given.
    void SetRecognizer(std::string id, std::optional<std::string> set_cookie = std::nullopt);
    // The body of the get-result reply.
    void SetResult(std::string text);
    // Requests of `event` are answered with this status and a short text body.
    void FailEvent(const std::string& event, int status);
    // Requests of `event` wait, unanswered, until Release() or the server's end.
    void HoldEvent(const std::string& event);
    void Release();

    std::vector<Request> Requests() const;
    std::vector<std::string> Events() const;
    // Requests of `event` that are waiting in HoldEvent.
    int HeldCount(const std::string& event) const;

private:
    void Answer(const std::string& path, const std::string& event, const Request& request, int& status,
                std::string& body, std::string& content_type,
                std::vector<std::pair<std::string, std::string>>& headers);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex lock_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::vector<Request> requests_;
    std::string recognizer_id_ = "fake-recognizer";
    std::optional<std::string> set_cookie_;
    std::string result_ = "{}";
    std::map<std::string, int> failures_;
    std::map<std::string, int> held_events_;  // event -> waiting count; present while held
};

}  // namespace tavimo::test
