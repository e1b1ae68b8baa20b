/*
 * An HTTP server on the local machine that plays the speech service for tests. Each POST is turned
 * into a recorded Request with an event name, then answered from what the test has scripted: an id
 * and cookie, a result text, a failure status or a hold. Handlers run on server threads while the
 * test thread scripts and inspects, so this shared state is guarded by one lock. A held request
 * waits on a condition variable until Release.
 */
#include "voice/fake_voice_server.h"

#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tavimo::test {

// HTTP header names ignore case, so the lookup does too. The sizes are compared first because this
// form of std::equal would read past a shorter name.
std::optional<std::string> FakeVoiceServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    }
    return std::nullopt;
}

FakeVoiceServer::FakeVoiceServer() : server_(std::make_unique<httplib::Server>()) {
    auto handle = [this](const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.path = in.path;
        request.body = in.body;
        for (const auto& [key, value] : in.headers) request.headers.emplace(key, value);
        if (in.path == "/api") {
            // Parsing with exceptions off turns a malformed body into a value that is not an
            // object. The request is then still recorded, with an empty event name.
            auto json = nlohmann::json::parse(in.body, nullptr, false);
            if (json.is_object() && json.contains("type") && json["type"].is_string())
                request.event = json["type"].get<std::string>();
        } else {
            request.event = in.get_header_value("event-type");
        }
        int status = 200;
        std::string body, content_type = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers;
        Answer(in.path, request.event, request, status, body, content_type, headers);
        out.status = status;
        for (auto& [key, value] : headers) out.set_header(key, value);
        out.set_content(body, content_type);
    };
    // A session uploads up to 15 s of audio in one request when it replays a clip.
    server_->set_payload_max_length(16 * 1024 * 1024);
    server_->Post("/api", handle);
    server_->Post("/recognize", handle);
    // The system picks a free port, so several servers can exist at once; BaseUrl reports the one
    // chosen.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("FakeVoiceServer: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a loop that has begun: until then it would be lost and the thread never joined.
    while (!server_->is_running()) std::this_thread::yield();
}

FakeVoiceServer::~FakeVoiceServer() {
    // Held handlers must be let go first. One still waiting in Answer would keep the server from
    // finishing, and join would hang.
    Release();
    server_->stop();
    thread_.join();
}

std::string FakeVoiceServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeVoiceServer::SetRecognizer(std::string id, std::optional<std::string> set_cookie) {
    std::lock_guard guard(lock_);
    recognizer_id_ = std::move(id);
    set_cookie_ = std::move(set_cookie);
}

void FakeVoiceServer::SetResult(std::string text) {
    std::lock_guard guard(lock_);
    result_ = std::move(text);
}

void FakeVoiceServer::FailEvent(const std::string& event, int status) {
    std::lock_guard guard(lock_);
    failures_[event] = status;
}

// The stored number counts the requests now waiting, so it starts at zero. Holding the same event
// twice keeps the existing count.
void FakeVoiceServer::HoldEvent(const std::string& event) {
    std::lock_guard guard(lock_);
    held_events_.emplace(event, 0);
}

// Nothing here sets the flag back, so after a release later requests pass straight through, even
// for events held afterwards. The lock is dropped before notifying so that woken handlers can take
// it at once.
void FakeVoiceServer::Release() {
    {
        std::lock_guard guard(lock_);
        releasing_ = true;
    }
    released_.notify_all();
}

// Returns a copy, which the test can read without the lock while more requests arrive.
std::vector<FakeVoiceServer::Request> FakeVoiceServer::Requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::vector<std::string> FakeVoiceServer::Events() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> events;
    for (const Request& request : requests_) events.push_back(request.event);
    return events;
}

int FakeVoiceServer::HeldCount(const std::string& event) const {
    std::lock_guard guard(lock_);
    auto found = held_events_.find(event);
    return found == held_events_.end() ? 0 : found->second;
}

void FakeVoiceServer::Answer(const std::string& path, const std::string& event, const Request& request,
                             int& status, std::string& body, std::string& content_type,
                             std::vector<std::pair<std::string, std::string>>& headers) {
    std::unique_lock guard(lock_);
    // Recorded before any hold or failure, so such requests show up in Events too.
    requests_.push_back(request);
    if (auto held = held_events_.find(event); held != held_events_.end() && !releasing_) {
        ++held->second;
        // Waiting gives up the lock, so HeldCount, Release and other requests can proceed
        // meanwhile.
        released_.wait(guard, [this] { return releasing_; });
        --held->second;
    }
    // Looked up after the hold, so an event can be held and then fail. Events without a branch
    // below get status 200 and an empty body.
    if (auto failure = failures_.find(event); failure != failures_.end()) {
        status = failure->second;
        body = "scripted failure of " + event;
        return;
    }
    if (path == "/api" && event == "create-recognizer") {
        body = nlohmann::json{{"recognizerID", recognizer_id_}}.dump();
        content_type = "application/json";
        if (set_cookie_) headers.emplace_back("Set-Cookie", *set_cookie_);
    } else if (event == "get-result") {
        body = result_;
        content_type = "application/json";
    }
}

}  // namespace tavimo::test
