/*
 * Runs a voice session as a queue of POST requests with at most one in flight. Start, SendData and
 * End, called in that order, build requests and pass them to Enqueue; TrySend takes the oldest,
 * fills in the recognizer id and cookie, and starts a task for it. The reply goes through
 * HandleReply to the request's own callback, and then the next request is sent. The first failure
 * sets error_, empties the queue and blocks further requests.
 */
#include "voice/corvane_request.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/frame_loop.h"
#include "engine/log.h"
#include "voice/corvane.h"
#include "voice/corvane_requester.h"

namespace MERAK::SRQ::VoiceRecognition {
namespace {

using tavimo::engine::HttpReply;
using tavimo::engine::HttpRequest;
using tavimo::engine::Task;

// The parameters are taken by value because they must live in the coroutine frame; references
// could dangle once the task is suspended.
Task SendTask(HttpRequest request,
              std::function<void(HttpReply)> handle) {
    tavimo::engine::FrameLoop* loop = tavimo::engine::FrameLoop::Active();
    HttpReply reply = co_await loop->Http().Send(std::move(request));
    handle(std::move(reply));
}

Task TimeoutTask(std::function<void()> check) {
    co_await tavimo::engine::Seconds(Corvane::timeout);
    check();
}

// Overwriting matters for recognizer-id, which is already present with the value it had when the
// request was queued. Names are compared case-sensitively.
void SetHeader(tavimo::engine::HttpHeaders& headers, const std::string& name, const std::string& value) {
    for (auto& [key, existing] : headers) {
        if (key == name) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

const std::string* FindHeader(const tavimo::engine::HttpHeaders& headers, const std::string& name) {
    for (const auto& [key, value] : headers)
        if (key == name) return &value;
    return nullptr;
}

}  // namespace

std::shared_ptr<CorvaneRequest> CorvaneRequest::Create(std::vector<std::string> transcripts, Recognizer_Type type) {
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required,
    // since sending calls shared_from_this.
    return std::shared_ptr<CorvaneRequest>(new CorvaneRequest(std::move(transcripts), type));
}

CorvaneRequest::CorvaneRequest(std::vector<std::string> transcripts, Recognizer_Type type)
    : rec_type(type), transcripts_(std::move(transcripts)) {}

std::string CorvaneRequest::ToPcm16(std::span<const float> samples) {
    std::string bytes(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double scaled = static_cast<double>(samples[i]) * 32767.0;
        std::int32_t whole = 0;
        // NaN would pass through the clamp, so it is left as 0. The clamp is needed because
        // converting a double outside the 32-bit range is undefined. A sample of 0.5 scales to
        // 16383.5, truncates to 16383 (0x3FFF) and is stored as the bytes FF 3F.
        if (!std::isnan(scaled)) {
            constexpr double lo = std::numeric_limits<std::int32_t>::min();
            constexpr double hi = std::numeric_limits<std::int32_t>::max();
            whole = static_cast<std::int32_t>(std::trunc(std::clamp(scaled, lo, hi)));
        }
        auto low16 = static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu);
        bytes[2 * i] = static_cast<char>(low16 & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(low16 >> 8);
    }
    return bytes;
}

std::string CorvaneRequest::ToAsciiJson(const nlohmann::ordered_json& body) {
    // The replace handler turns invalid UTF-8 into a replacement character where the default would
    // throw. Escaping is off, so the loop below sees raw bytes: a two-byte "é" becomes a single
    // "?".
    std::string utf8 = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string ascii;
    ascii.reserve(utf8.size());
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            ascii += static_cast<char>(c);
        } else if ((c & 0xC0) != 0x80) {
            ascii += '?';  // the lead byte of one character; its continuation bytes are dropped
        }
    }
    return ascii;
}

CorvaneRequest::CorvaneInfo CorvaneRequest::ApiRequest(nlohmann::ordered_json body,
                                                       std::function<void(const HttpReply&)> done) {
    CorvaneInfo info;
    info.url = apiUrl;
    info.headers = {{"Content-type", "application/json"}, {"Accept", "text/plain"}};
    info.jsonData = std::move(body);
    info.onComplete = std::move(done);
    return info;
}

CorvaneRequest::CorvaneInfo CorvaneRequest::EventRequest(const std::string& event, std::string body,
                                                         std::function<void(const HttpReply&)> done) {
    CorvaneInfo info;
    info.url = recognizerUrl;
    // Without a type of its own the HTTP client labels a raw body as a form, which servers may parse
    // (and cap) as one; audio is plain bytes.
    info.headers = {{"event-type", event}, {"recognizer-id", recognizerID_}, {"Content-Type", "application/octet-stream"}};
    info.data = std::move(body);
    info.onComplete = std::move(done);
    return info;
}

void CorvaneRequest::Start() {
    apiUrl = Corvane::ApiUrl();
    recognizerUrl = Corvane::RecognizerUrl();
    nlohmann::ordered_json body;
    body["type"] = "create-recognizer";
    body["recognizer-type"] = WireName(rec_type);
    body["model-id"] = WireName(rec_type);
    body["synchronous"] = false;
    if (!transcripts_.empty()) body["transcripts"] = transcripts_;
    // The create request must be first in the queue, because its reply supplies the id for the
    // rest. The raw this stays valid in the callback because the sending task holds a shared
    // reference.
    Enqueue(ApiRequest(std::move(body), [this](const HttpReply& reply) { OnCreateReply(reply); }));
}

void CorvaneRequest::SendData(std::span<const float> samples) {
    // With 239,000 samples held, a chunk of 1,600 is accepted and brings the total to 240,600; the
    // next chunk is refused.
    if (TotalSamples_ > Corvane::maxLength) {
        if (!error_) Error("Exceeeding Max Audio length of " + std::to_string(Corvane::maxLength));
        return;
    }
    // Tested before adding, so the last accepted chunk may take the total past the limit.
    TotalSamples_ = static_cast<int>(std::min<long long>(static_cast<long long>(TotalSamples_) + samples.size(),
                                                         std::numeric_limits<int>::max()));
    // The samples are converted right away, so the caller's buffer is not needed after this call.
    Enqueue(EventRequest("streaming-audio", ToPcm16(samples), nullptr));
}

void CorvaneRequest::End() {
    const std::string zeroByte(1, '\0');
    Enqueue(EventRequest("clear-audio-queue", zeroByte, nullptr));
    Enqueue(EventRequest("end-session", zeroByte, nullptr));
    Enqueue(EventRequest("get-result", zeroByte, [this](const HttpReply& reply) { OnResultReply(reply); }));
    nlohmann::ordered_json body;
    // Deletion is queued last, so the recognizer still exists when its result is requested.
    body["type"] = "delete-recognizer";
    body["recognizer-id"] = recognizerID_;
    Enqueue(ApiRequest(std::move(body), nullptr));

    // A weak reference keeps the timer from holding a finished session in memory for the whole
    // wait.
    std::weak_ptr<CorvaneRequest> weak = weak_from_this();
    CorvaneRequester::Run(TimeoutTask([weak] {
        auto session = weak.lock();
        // Nothing in flight and nothing queued means the session has finished, or has already
        // failed, and there is nothing to time out.
        if (!session || (!session->reqInFlight_ && session->requests.empty())) return;
        // A request in flight is not cancelled, so its reply may still come; clearing the listener
        // stops a late result from reaching OnComplete after the error.
        session->OnComplete = nullptr;
        session->Error("Timeout reached");
    }));
}

void CorvaneRequest::Enqueue(CorvaneInfo info) {
    if (error_) return;
    requests.push_back(std::move(info));
    TrySend();
}

void CorvaneRequest::TrySend() {
    if (requests.empty() || reqInFlight_) return;
    CorvaneInfo info = std::move(requests.front());
    requests.pop_front();

    // Set before the task starts, so that a nested call to TrySend returns at once.
    reqInFlight_ = true;
    if (FindHeader(info.headers, "recognizer-id")) SetHeader(info.headers, "recognizer-id", recognizerID_);
    if (!cookie_.empty()) SetHeader(info.headers, "Cookie", cookie_);
    HttpRequest request;
    request.method = "POST";
    request.url = info.url;
    if (info.jsonData) {
        // The id is written at sending time, since the body may have been queued before the create
        // reply arrived.
        if (info.jsonData->contains("recognizer-id")) (*info.jsonData)["recognizer-id"] = recognizerID_;
        request.body = ToAsciiJson(*info.jsonData);
    } else {
        request.body = info.data.value_or(std::string());
    }
    request.headers = info.headers;
    currentInfo = std::move(info);

    auto self = shared_from_this();
    CorvaneRequester::Run(SendTask(std::move(request), [self](HttpReply reply) {
        CorvaneInfo sent = std::move(*self->currentInfo);
        // The flag is cleared after the reply is handled. Requests queued by a callback therefore
        // wait, and the id and cookie from the create reply are stored before the next request is
        // built. After an error the queue is empty and the final TrySend does nothing.
        self->HandleReply(sent, reply);
        self->reqInFlight_ = false;
        self->currentInfo.reset();
        self->TrySend();
    }));
}

void CorvaneRequest::HandleReply(const CorvaneInfo& info, const HttpReply& reply) {
    try {
        if (reply.Ok()) {
            // Exceptions from this callback, including the one OnCreateReply throws for an
            // unreadable reply, are caught below and fail the session.
            if (info.onComplete) info.onComplete(reply);
            return;
        }
        if (const std::string* type = FindHeader(info.headers, "type"))
            tavimo::engine::LogError("Corvane type: " + *type);
        else if (info.jsonData && info.jsonData->contains("type") && (*info.jsonData)["type"].is_string())
            tavimo::engine::LogError("Corvane type: " + (*info.jsonData)["type"].get<std::string>());
        if (const std::string* event = FindHeader(info.headers, "event-type"))
            tavimo::engine::LogError("Corvane event-type: " + *event);
        Error("Corvane request www.error : " + reply.error);
    } catch (const std::exception& exception) {
        tavimo::engine::LogException(std::string("Corvane: ") + exception.what());
        Error(std::string("Corvane exception during processing: ") + exception.what());
    }
}

void CorvaneRequest::Error(const std::string& message) {
    // A driver is told once: a second failure (a reply still in flight failing after the length limit,
    // or the time-out after an error) would end its recording twice.
    if (error_) return;
    // Set before the listener runs, so anything it tries to queue on this session is dropped.
    error_ = true;
    requests.clear();
    if (OnError) OnError(*this, message);
}

void CorvaneRequest::OnCreateReply(const HttpReply& reply) {
    std::string parseError;
    std::optional<RecognizerID> id = ParseRecognizerID(reply.body, &parseError);
    if (!id) throw std::runtime_error("create-recognizer reply: " + parseError);
    recognizerID_ = id->recognizerID;
    if (std::optional<std::string> setCookie = reply.Header("SET-COOKIE")) {
        // Only the name and value are sent back: "sid=abc; Path=/" is stored as "sid=abc". Without
        // a semicolon the whole header is kept.
        cookie_ = setCookie->substr(0, setCookie->find(';'));
    }
}

void CorvaneRequest::OnResultReply(const HttpReply& reply) {
    std::optional<Message> message = ParseMessage(reply.body);
    // A reply that cannot be parsed does not fail the session: OnComplete receives a default
    // Message, and OnCompleteText still gets the body as received.
    if (!message) message = Message{};
    // A listener may drop its reference to this session: keep it alive through both calls.
    auto self = shared_from_this();
    if (OnComplete) OnComplete(*this, *message);
    if (OnCompleteText) OnCompleteText(*this, reply.body);
}

}  // namespace MERAK::SRQ::VoiceRecognition
