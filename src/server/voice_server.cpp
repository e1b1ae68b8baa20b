/*
 * Serves speech scoring over HTTP: a client creates a recognizer for a transcript, streams audio
 * to it and then asks for the result. The listener passes each request to Handle, which answers
 * health, metrics, creation, deletion and audio upload directly, while scoring goes to a work
 * queue whose jobs borrow a decoder from a pool. Audio and result live in the recognizer under its
 * own lock, and the result is computed once and kept. The lexicon, decoders and scorer sit behind
 * a shared future, so they can load while the server already listens.
 */
#include "server/voice_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "engine/log.h"
#include "server/accent_variants.h"
#include "server/api_request.h"
#include "server/expected_words.h"
#include "server/http_listener.h"
#include "server/recognizer_sessions.h"
#include "server/result_message.h"
#include "server/server_metrics.h"
#include "server/shipped_judgement.h"
#include "server/speech_presence.h"
#include "server/work_queue.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::server {
namespace {

// Used both to set the cookie on creation and to read it back from later requests, so the two
// names always agree.
constexpr const char* kCookieName = "tavimo_session";
constexpr std::size_t kMaxWords = 128;

// One decoder per worker, lent out for the length of a decode.
class DecoderPool {
public:
    // Loads all decoders up front. Acquire would wait forever on an empty pool, which is why Load
    // passes a size of at least 1.
    DecoderPool(const std::filesystem::path& model, int size) {
        for (int i = 0; i < size; ++i)
            idle_.push_back(std::make_unique<PhoneDecoder>(model));
    }
    // Gives the borrower sole use of a decoder and hands it back on destruction, even when scoring
    // throws. The pool must outlive its leases.
    class Lease {
    public:
        Lease(DecoderPool& pool, std::unique_ptr<PhoneDecoder> decoder)
            : pool_(pool), decoder_(std::move(decoder)) {}
        ~Lease() { pool_.Return(std::move(decoder_)); }
        // Deleting the copy also leaves the class without a move, so a decoder goes back exactly
        // once.
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PhoneDecoder& operator*() { return *decoder_; }

    private:
        DecoderPool& pool_;
        std::unique_ptr<PhoneDecoder> decoder_;
    };
    Lease Acquire() {
        std::unique_lock<std::mutex> hold(lock_);
        // The predicate is checked again on each wake-up, so a thread that finds the decoder
        // already taken goes back to waiting.
        available_.wait(hold, [&] { return !idle_.empty(); });
        auto decoder = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(decoder));
    }

private:
    void Return(std::unique_ptr<PhoneDecoder> decoder) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            idle_.push_back(std::move(decoder));
        }
        // Called after the lock is released, so the woken thread does not run straight into it.
        available_.notify_one();
    }
    std::mutex lock_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PhoneDecoder>> idle_;
};

HttpResponse Reply(int status, std::string body, std::string content_type = "application/json") {
    HttpResponse response;
    response.status = status;
    response.content_type = std::move(content_type);
    response.body = std::move(body);
    return response;
}

HttpResponse Refusal(int status, const std::string& message) {
    return Reply(status, ErrorBody(message));
}

std::string SessionCookie(const HttpRequest& request) {
    return CookieValue(request.Header("Cookie"), kCookieName);
}

} // namespace

// What scoring needs and takes a while to load: the pronunciations, one decoder per worker and the
// judgement.
struct Loaded {
    Loaded(const MERAK::LQ::Lexicon& pronunciations, const std::filesystem::path& model, int workers,
           const ScoringSettings& scoring)
        : lexicon(pronunciations), variants(pronunciations), decoders(model, workers), scorer(scoring) {}
    // Held by reference only: the lexicon has to live as long as the server.
    const MERAK::LQ::Lexicon& lexicon;
    AccentVariants variants;
    DecoderPool decoders;
    UtteranceScorer scorer;
};

// Members are destroyed from the bottom up, so the listener and the queue, whose callbacks use the
// sessions and metrics, go before them.
struct VoiceServer::Impl {
    VoiceServerOptions options;
    LexiconSource lexicon_source;
    // Shared because request and decoding threads call get() repeatedly, which a plain future does
    // not allow.
    std::shared_future<std::shared_ptr<Loaded>> loaded;
    std::thread loader;
    RecognizerSessions sessions;
    ServerMetrics metrics;
    std::atomic<bool> draining{false};
    std::unique_ptr<WorkQueue> decodes;
    std::unique_ptr<HttpListener> http;
    int port = 0;

    std::shared_ptr<Loaded> Load() const {
        // Works on a copy, so the options stay as the caller gave them.
        ScoringSettings scoring = options.scoring;
        if (options.shipped_judgement) UseShippedJudgement(scoring);
        return std::make_shared<Loaded>(lexicon_source(), options.model_folder, std::max(1, options.workers),
                                        scoring);
    }

    // Waits for the loading to finish; rethrows its failure.
    Loaded& Ready() const { return *loaded.get(); }

    bool IsLoaded() const {
        // A zero wait only polls, so a health check does not block on loading. If loading failed,
        // get() rethrows and the server counts as not loaded.
        if (loaded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        try {
            loaded.get();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // opts is moved from at once, so the later initialisers read the options member. That works
    // because options is declared, and so initialised, before them.
    Impl(VoiceServerOptions opts, LexiconSource lex)
        : options(std::move(opts)), lexicon_source(std::move(lex)),
          sessions(options.max_recognizers, options.idle_timeout),
          decodes(std::make_unique<WorkQueue>(static_cast<std::size_t>(std::max(1, options.workers)))) {
        HttpListenerOptions transport;
        transport.host = options.host;
        transport.port = options.port;
        transport.header_timeout = options.header_timeout;
        transport.body_timeout = options.body_timeout;
        transport.limits.max_body_bytes = kMaxBodyBytes;
        http = std::make_unique<HttpListener>(
            transport, [this](HttpRequest request, HttpListener::Respond respond) {
                // Wraps the reply path so that statuses from 400 up are counted in one place,
                // whether the answer comes at once or later from a decoding job. A 503 from the
                // health check counts too.
                Handle(request, [this, respond = std::move(respond)](HttpResponse response) {
                    if (response.status >= 400) metrics.Refused(response.status);
                    respond(std::move(response));
                });
            });
    }

    void Handle(const HttpRequest& request, const HttpListener::Respond& respond) {
        const bool get = request.method == "GET";
        if (request.path == "/health") {
            if (!get) return respond(Refusal(405, "use GET"));
            return respond(Health());
        }
        if (request.path == "/metrics") {
            if (!get) return respond(Refusal(405, "use GET"));
            return respond(Reply(200, metrics.Render(sessions.Live(), draining),
                                 "text/plain; version=0.0.4; charset=utf-8"));
        }
        // The path is checked before the method, so an unknown path gives 404 whatever the method,
        // and a known one with the wrong method gives 405.
        if (request.path != "/api" && request.path != "/recognize")
            return respond(Refusal(404, "no such path"));
        if (request.method != "POST") return respond(Refusal(405, "use POST"));
        if (request.path == "/api") {
            // JSON has a limit of its own besides the one the transport puts on all bodies, and it
            // is applied before parsing.
            if (request.body.size() > kMaxJsonBytes) return respond(Refusal(413, "request body too large"));
            return respond(Api(request));
        }
        Recognize(request, respond);
    }

    HttpResponse Health() const {
        // Draining takes precedence, so a fully loaded server that is shutting down also answers
        // 503 and a probe can go by the status alone.
        const char* state = draining ? "draining" : IsLoaded() ? "ok" : "loading";
        const int status = std::string_view(state) == "ok" ? 200 : 503;
        return Reply(status, nlohmann::ordered_json{{"status", state}}.dump());
    }

    // Ready() blocks until loading ends, so a recognizer requested early waits for the lexicon
    // instead of being refused.
    std::vector<ExpectedWord> Words(const std::string& transcript) const {
        return ExpectedWords(transcript, Ready().lexicon, Ready().variants);
    }

    HttpResponse Api(const HttpRequest& request) {
        std::string error;
        const auto parsed = ParseApiRequest(request.body, error);
        if (!parsed) return Refusal(400, error);
        // Handled ahead of the draining test, so clients can still close their sessions during a
        // shutdown.
        if (parsed->type == ApiRequest::Type::DeleteRecognizer) {
            const Access access = sessions.Delete(parsed->recognizer_id, SessionCookie(request));
            if (access == Access::UnknownId) return Refusal(404, "unknown recognizer");
            if (access == Access::WrongCookie)
                return Refusal(403, "the session does not own this recognizer");
            return Reply(200, R"({"status":"deleted"})");
        }
        if (draining) return Refusal(503, "the server is shutting down");
        std::vector<ExpectedWord> words = Words(parsed->transcript);
        // Tested before Create, so a transcript that is too long takes up no recognizer. Exactly
        // 128 words still pass.
        if (words.size() > kMaxWords) return Refusal(413, "transcript too long");
        auto recognizer = sessions.Create(parsed->transcript, std::move(words));
        if (!recognizer) return Refusal(503, "too many live recognizers");
        metrics.SessionStarted();
        HttpResponse response = Reply(200, nlohmann::ordered_json{{"recognizerID", recognizer->id}}.dump());
        // Ties the recognizer to this client: a later event or deletion with another cookie gets
        // 403.
        response.headers.emplace_back("Set-Cookie", std::string(kCookieName) + "=" + recognizer->cookie +
                                                        "; Path=/; HttpOnly; SameSite=Strict");
        return response;
    }

    // With the recognizer's lock held, on a decoding thread.
    const std::string& Decode(Recognizer& recognizer, std::chrono::steady_clock::time_point asked) {
        // The first end-session or get-result does the scoring, and later ones return the stored
        // text. If scoring throws, the result stays unset and the next event tries again.
        if (!recognizer.result) {
            if (HoldsSpeech(ExamineSpeech(recognizer.audio))) {
                auto decoder = Ready().decoders.Acquire();
                const auto tokens = Ready().scorer.Score(*decoder, recognizer.audio, recognizer.words);
                recognizer.result = ResultMessage(recognizer.transcript, tokens).dump();
            } else {
                // Aligning the transcript to silence, noise or a tone would still find a path, and
                // score it as a poor attempt.
                recognizer.result = NoSpeechMessage(recognizer.transcript).dump();
            }
            // asked dates from the moment the job was queued, so the latency includes waiting for
            // a worker and for the lock. Answers from the stored result are not measured again.
            const std::chrono::duration<double> latency = std::chrono::steady_clock::now() - asked;
            metrics.SessionFinished(latency.count(), static_cast<double>(recognizer.audio.size()) / 16000.0);
        }
        return *recognizer.result;
    }

    void Recognize(const HttpRequest& request, const HttpListener::Respond& respond) {
        const std::string event = request.Header("event-type");
        Access access = Access::UnknownId;
        auto recognizer = sessions.Find(request.Header("recognizer-id"), SessionCookie(request), access);
        if (access == Access::UnknownId) return respond(Refusal(404, "unknown recognizer"));
        if (access == Access::WrongCookie)
            return respond(Refusal(403, "the session does not own this recognizer"));
        const std::string& body = request.body;
        if (event == "streaming-audio") {
            // Keeps chunks from being appended while a decoding job reads the same audio.
            std::lock_guard<std::mutex> hold(recognizer->lock);
            recognizer->last_used = std::chrono::steady_clock::now();
            // Two bytes make one sample, so a body of 10000 bytes adds 5000. A chunk that would
            // pass the limit is refused whole, and the audio received before it stays.
            if (recognizer->audio.size() + body.size() / 2 > kMaxRecognizerSamples) {
                return respond(
                    Refusal(413, "audio beyond " + std::to_string(kMaxRecognizerSamples) + " samples"));
            }
            if (body.size() % 2 != 0) return respond(Refusal(400, "audio must be 16-bit samples"));
            // Later audio could not change a stored result, so it is refused. A get-result sent
            // without end-session closes the session in the same way.
            if (recognizer->result) return respond(Refusal(409, "the session has ended"));
            AppendPcm(body, recognizer->audio);
            return respond(Reply(200, R"({"status":"ok"})"));
        }
        // The client sends this after its last chunk and right before end-session, and then expects
        // the result of everything it streamed. Audio is decoded only at end-session, so no chunk is
        // ever waiting in a queue here: there is nothing to clear, and the received audio stays.
        if (event == "clear-audio-queue") return respond(Reply(200, R"({"status":"ok"})"));
        if (event != "end-session" && event != "get-result")
            return respond(Refusal(400, "unknown event-type"));
        const bool end = event == "end-session";
        // The job outlives this call, so it takes copies of respond and the recognizer handle, and
        // only the end flag instead of the request. Both events go through the queue, and
        // end-session is answered once the decode is done.
        decodes->Post([this, recognizer, end, respond, asked = std::chrono::steady_clock::now()] {
            try {
                std::lock_guard<std::mutex> hold(recognizer->lock);
                recognizer->last_used = std::chrono::steady_clock::now();
                const std::string& result = Decode(*recognizer, asked);
                respond(end ? Reply(200, R"({"status":"ok"})") : Reply(200, result));
            } catch (const std::exception& error) {
                // The client is still waiting, so a failure is answered with 500 as well as
                // logged.
                engine::LogError(std::string("VOICE SERVER: ") + error.what());
                respond(Refusal(500, error.what()));
            }
        });
    }
};

// Loads on the calling thread, so the server is ready once constructed and a loading failure
// leaves the constructor. The lexicon is captured by reference and must outlive the server.
VoiceServer::VoiceServer(VoiceServerOptions options, const MERAK::LQ::Lexicon& lexicon)
    : impl_(std::make_unique<Impl>(std::move(options),
                                   [&lexicon]() -> const MERAK::LQ::Lexicon& { return lexicon; })) {
    std::promise<std::shared_ptr<Loaded>> done;
    done.set_value(impl_->Load());
    impl_->loaded = done.get_future().share();
}

VoiceServer::VoiceServer(VoiceServerOptions options, LexiconSource lexicon)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(lexicon))) {
    std::promise<std::shared_ptr<Loaded>> done;
    // Stored before the thread starts and before Start() lets requests in, so Ready() has a valid
    // future to wait on.
    impl_->loaded = done.get_future().share();
    // The raw pointer holds because the destructor joins this thread before impl_ goes. The lambda
    // is mutable because setting the promise changes it.
    impl_->loader = std::thread([impl = impl_.get(), done = std::move(done)]() mutable {
        try {
            done.set_value(impl->Load());
        } catch (...) {
            // Kept for Ready() to rethrow; an exception leaving the thread would end the process.
            done.set_exception(std::current_exception());
        }
    });
}

VoiceServer::~VoiceServer() {
    // Comes first so that no new request can post to the queue while it is being destroyed.
    Stop();
    impl_->decodes.reset(); // lets a decode under way finish; its reply goes nowhere
    if (impl_->loader.joinable()) impl_->loader.join();
}

std::string VoiceServer::Start() {
    // Binding settles the port that BaseUrl() reads, so it comes before the log line. Until then
    // Port() gives 0.
    impl_->port = impl_->http->Bind();
    impl_->http->Start();
    engine::Log("VOICE SERVER: listening on " + BaseUrl());
    return BaseUrl();
}

// Ends the HTTP side only; the queue and the loader are left to the destructor.
void VoiceServer::Stop() {
    if (!impl_) return;
    impl_->http->Stop();
}

void VoiceServer::BeginDrain() {
    // Only new recognizers are refused from here on, while live ones can still stream and fetch
    // results. Nothing waits for them; LiveRecognizers() shows how many remain.
    impl_->draining = true;
}

std::size_t VoiceServer::LiveRecognizers() const {
    return impl_->sessions.Live();
}

int VoiceServer::Port() const {
    return impl_->port;
}

std::string VoiceServer::BaseUrl() const {
    const std::string& host = impl_->options.host;
    // An IPv6 host contains colons itself, so brackets are needed to set it apart from the port.
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "http://" + shown + ":" + std::to_string(impl_->port);
}

} // namespace tavimo::server
