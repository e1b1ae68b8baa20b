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
    int workers = 4;                // request threads, each with its own decoder
    std::size_t max_recognizers = 64;
    std::chrono::seconds idle_timeout{60};
    std::filesystem::path model_folder; // the PocketSphinx en-us model (holds en-us/ and the dictionary)
    ScoringSettings scoring;
};

// Audio one recognizer accepts: a little above the client's 240000-sample limit, which a last chunk
// may pass.
inline constexpr std::size_t kMaxRecognizerSamples = 256000;
// The largest JSON body of /api.
inline constexpr std::size_t kMaxJsonBytes = 64 * 1024;

// The voice server: the recognizer protocol over HTTP (POST /api and POST /recognize), scoring
// speech against the expected transcript with PocketSphinx. Requests run on a pool of worker
// threads; the listening thread only accepts.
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

    int Port() const;
    std::string BaseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavimo::server
