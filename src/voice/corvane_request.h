#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/http_client.h"
#include "voice/message.h"
#include "voice/recognizer_type.h"

namespace MERAK::SRQ::VoiceRecognition {

// The client side of one voice session: create a recognizer for the expected transcripts, stream the
// audio while the learner speaks, then clear, end, fetch the result and delete the recognizer. Requests
// go out strictly one after another through the active frame loop's HTTP client; the recognizer id and
// the session cookie of the create reply are filled into every later request when it is sent, so audio
// may be queued before that reply arrives. Main thread only.
//
// Sessions are shared: the frame loop's tasks keep one alive until its last request is done, so a
// driver may drop its reference as soon as it has called End.
class CorvaneRequest : public std::enable_shared_from_this<CorvaneRequest> {
public:
    using CompleteListener = std::function<void(CorvaneRequest&, const Message&)>;
    using CompleteTextListener = std::function<void(CorvaneRequest&, const std::string&)>;
    using ErrorListener = std::function<void(CorvaneRequest&, const std::string&)>;

    // One queued HTTP request: exactly one of `data` and `jsonData` is set.
    struct CorvaneInfo {
        std::string url;
        tavimo::engine::HttpHeaders headers;
        std::optional<std::string> data;
        std::optional<nlohmann::ordered_json> jsonData;
        std::function<void(const tavimo::engine::HttpReply&)> onComplete;
    };

    static std::shared_ptr<CorvaneRequest> Create(std::vector<std::string> transcripts, Recognizer_Type type);

    CompleteListener OnComplete;
    CompleteTextListener OnCompleteText;
    ErrorListener OnError;  // required before Start; called at most once, with the first failure

    // Reads the server's addresses (Corvane) and queues the create-recognizer request. Needs an active
    // frame loop.
    void Start();
    // Queues one chunk as 16-bit PCM, unless the session already holds more than Corvane::maxLength
    // samples: the first refused chunk fails the session, later ones are dropped silently.
    void SendData(std::span<const float> samples);
    // Queues clear-audio-queue, end-session, get-result and delete-recognizer, and gives the session
    // Corvane::timeout seconds to finish.
    void End();

    int TotalSamples() const { return TotalSamples_; }
    const std::vector<std::string>& transcripts() const { return transcripts_; }
    const std::string& recognizerID() const { return recognizerID_; }
    const std::string& cookie() const { return cookie_; }
    bool error() const { return error_; }
    bool reqInFlight() const { return reqInFlight_; }
    std::size_t QueuedCount() const { return requests.size(); }

    // Little-endian 16-bit PCM of float samples: each scaled by 32767, truncated toward zero (saturating
    // at the 32-bit range), low 16 bits kept.
    static std::string ToPcm16(std::span<const float> samples);
    // A compact JSON body in 7-bit ASCII: every character outside ASCII becomes "?".
    static std::string ToAsciiJson(const nlohmann::ordered_json& body);

private:
    CorvaneRequest(std::vector<std::string> transcripts, Recognizer_Type type);

    void Enqueue(CorvaneInfo info);
    void TrySend();
    void HandleReply(const CorvaneInfo& info, const tavimo::engine::HttpReply& reply);
    void Error(const std::string& message);
    CorvaneInfo ApiRequest(nlohmann::ordered_json body, std::function<void(const tavimo::engine::HttpReply&)> done);
    CorvaneInfo EventRequest(const std::string& event, std::string body,
                             std::function<void(const tavimo::engine::HttpReply&)> done);
    void OnCreateReply(const tavimo::engine::HttpReply& reply);
    void OnResultReply(const tavimo::engine::HttpReply& reply);

    std::string apiUrl;
    std::string recognizerUrl;
    std::string recognizerID_;
    bool reqInFlight_ = false;
    bool error_ = false;
    int TotalSamples_ = 0;
    Recognizer_Type rec_type;
    std::vector<std::string> transcripts_;
    std::deque<CorvaneInfo> requests;
    std::optional<CorvaneInfo> currentInfo;
    std::string cookie_;
};

}  // namespace MERAK::SRQ::VoiceRecognition
