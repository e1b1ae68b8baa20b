#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/utterance_scorer.h"

namespace MERAK::LQ {
class Lexicon;
}

namespace tavimo::server {

struct VoiceServerOptions {
    std::string host = "127.0.0.1"; // loopback unless told otherwise
    int port = 0;                   // 0: an ephemeral port
    int workers = 4;                // decoding threads, each with its own decoder
    std::size_t max_recognizers = 64;
    std::chrono::seconds idle_timeout{60}; // a recognizer unused this long is dropped
    // How long a client may take over a request's headers, and then over its body.
    std::chrono::milliseconds header_timeout{10000};
    std::chrono::milliseconds body_timeout{30000};
    std::filesystem::path model_folder; // the PocketSphinx en-us model (holds en-us/ and the dictionary)
    ScoringSettings scoring;
    // The scorer also takes the shipped score calibration and frame classifier (UseShippedJudgement),
    // read while the model loads.
    bool shipped_judgement = false;
};

// Audio one recognizer accepts: a little above the client's 240000-sample limit, which a last chunk
// may pass.
inline constexpr std::size_t kMaxRecognizerSamples = 256000;
// The largest request body: one streaming-audio chunk of all the audio a recognizer takes.
inline constexpr std::size_t kMaxBodyBytes = kMaxRecognizerSamples * 2;
// The largest JSON body of /api.
inline constexpr std::size_t kMaxJsonBytes = 64 * 1024;

// The voice server: the recognizer protocol over HTTP (POST /api and POST /recognize), scoring
// speech against the expected transcript with PocketSphinx, and GET /health and GET /metrics for
// operators. One thread reads every connection, two handle the requests, and decoding runs on
// `workers` threads of its own, so a long decode never holds up another session's requests.
class VoiceServer {
public:
    // Where the words' pronunciations come from; what it returns must outlive the server.
    using LexiconSource = std::function<const MERAK::LQ::Lexicon&()>;

    // Loads the model at once. `lexicon` must outlive the server. Throws std::runtime_error when the
    // model cannot be loaded.
    VoiceServer(VoiceServerOptions options, const MERAK::LQ::Lexicon& lexicon);
    // Costs next to nothing: the lexicon and the model load on a thread of their own, while Start
    // binds and listens at once. Requests that arrive before they are ready wait for them; if loading fails,
    // every request is answered with the failure.
    VoiceServer(VoiceServerOptions options, LexiconSource lexicon);
    ~VoiceServer();
    VoiceServer(const VoiceServer&) = delete;
    VoiceServer& operator=(const VoiceServer&) = delete;

    // Binds and starts serving on a thread of its own; throws std::runtime_error when the address
    // cannot be bound. Returns the base URL ("http://127.0.0.1:PORT").
    std::string Start();
    // Stops serving and waits for the listening thread; safe to call more than once.
    void Stop();

    // From now on new recognizers are refused (503) and /health answers 503, while the live ones
    // go on; a load balancer sends new sessions elsewhere.
    void BeginDrain();
    // Recognizers created and not yet deleted or dropped as idle.
    std::size_t LiveRecognizers() const;

    int Port() const;
    std::string BaseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavimo::server
