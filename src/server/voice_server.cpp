#include "server/voice_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include <httplib.h>

#include "engine/log.h"
#include "server/api_request.h"
#include "server/recognizer_sessions.h"
#include "server/result_message.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::server {
namespace {

constexpr const char* kCookieName = "tavimo_session";
constexpr std::size_t kMaxWords = 128;

// One decoder per worker, lent out for the length of a decode.
class DecoderPool {
public:
    DecoderPool(const std::filesystem::path& model, int size) {
        for (int i = 0; i < size; ++i)
            idle_.push_back(std::make_unique<PhoneDecoder>(model));
    }
    class Lease {
    public:
        Lease(DecoderPool& pool, std::unique_ptr<PhoneDecoder> decoder)
            : pool_(pool), decoder_(std::move(decoder)) {}
        ~Lease() { pool_.Return(std::move(decoder_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PhoneDecoder& operator*() { return *decoder_; }

    private:
        DecoderPool& pool_;
        std::unique_ptr<PhoneDecoder> decoder_;
    };
    Lease Acquire() {
        std::unique_lock<std::mutex> hold(lock_);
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
        available_.notify_one();
    }
    std::mutex lock_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PhoneDecoder>> idle_;
};

void Reply(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& message) {
    Reply(response, status, ErrorBody(message));
}

std::string SessionCookie(const httplib::Request& request) {
    return CookieValue(request.get_header_value("Cookie"), kCookieName);
}

// The whole body, or false as soon as it passes `limit` bytes.
bool ReadBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body) {
    bool within = true;
    reader([&](const char* data, std::size_t length) {
        if (body.size() + length > limit) {
            within = false;
            return false;
        }
        body.append(data, length);
        return true;
    });
    return within;
}

} // namespace

// What scoring needs and takes a while to load: the pronunciations and one decoder per worker.
struct Loaded {
    Loaded(const MERAK::LQ::Lexicon& pronunciations, const std::filesystem::path& model, int workers)
        : lexicon(pronunciations), decoders(model, workers) {}
    const MERAK::LQ::Lexicon& lexicon;
    DecoderPool decoders;
};

struct VoiceServer::Impl {
    VoiceServerOptions options;
    LexiconSource lexicon_source;
    std::shared_future<std::shared_ptr<Loaded>> loaded;
    std::thread loader;
    RecognizerSessions sessions;
    UtteranceScorer scorer;
    httplib::Server http;
    std::thread thread;
    int port = 0;

    std::shared_ptr<Loaded> Load() const {
        return std::make_shared<Loaded>(lexicon_source(), options.model_folder, std::max(1, options.workers));
    }

    // Waits for the loading to finish; rethrows its failure.
    Loaded& Ready() const { return *loaded.get(); }

    Impl(VoiceServerOptions opts, LexiconSource lex)
        : options(std::move(opts)), lexicon_source(std::move(lex)),
          sessions(options.max_recognizers, options.idle_timeout), scorer(options.scoring) {
        const int workers = std::max(1, options.workers);
        http.new_task_queue = [workers] {
            return new httplib::ThreadPool(static_cast<std::size_t>(workers));
        };
        http.set_payload_max_length(kMaxRecognizerSamples * 2 + 4096);
        // Bodies are read through a content reader: clients (libcurl among them) label raw POST bodies
        // as form data, which the library would otherwise parse and cap far below an audio chunk.
        http.Post("/api", [this](const httplib::Request& rq, httplib::Response& rs,
                                 const httplib::ContentReader& in) {
            std::string body;
            if (!ReadBody(in, kMaxJsonBytes, body)) return Refuse(rs, 413, "request body too large");
            Api(rq, body, rs);
        });
        http.Post("/recognize", [this](const httplib::Request& rq, httplib::Response& rs,
                                       const httplib::ContentReader& in) {
            std::string body;
            if (!ReadBody(in, kMaxRecognizerSamples * 2, body)) {
                return Refuse(rs, 413, "audio beyond " + std::to_string(kMaxRecognizerSamples) + " samples");
            }
            Recognize(rq, body, rs);
        });
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& rs, std::exception_ptr error) {
                std::string what = "internal error";
                try {
                    if (error) std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    what = e.what();
                } catch (...) {
                }
                engine::LogError("VOICE SERVER: " + what);
                Refuse(rs, 500, what);
            });
    }

    std::vector<ExpectedWord> Words(const std::string& transcript) const {
        std::vector<ExpectedWord> words;
        std::size_t start = 0;
        while (start < transcript.size()) {
            std::size_t end = transcript.find(' ', start);
            if (end == std::string::npos) end = transcript.size();
            if (end > start) {
                ExpectedWord word{transcript.substr(start, end - start), {}};
                if (auto found = Ready().lexicon.SearchForPhonemes(word.key)) {
                    for (const auto& pronunciation : *found) {
                        std::vector<std::string> raw;
                        for (const std::string& token : pronunciation) {
                            raw.push_back(MERAK::LQ::PhonemeConverter::StripArp(token));
                        }
                        const auto& phones = ModelPhones();
                        const bool known = std::all_of(raw.begin(), raw.end(), [&](const std::string& p) {
                            return std::find(phones.begin(), phones.end(), p) != phones.end();
                        });
                        const bool repeated =
                            std::find(word.pronunciations.begin(), word.pronunciations.end(), raw) !=
                            word.pronunciations.end();
                        if (known && !raw.empty() && !repeated) word.pronunciations.push_back(std::move(raw));
                    }
                }
                if (word.pronunciations.empty()) {
                    engine::LogWarning("VOICE SERVER: no pronunciation for \"" + word.key + "\"");
                }
                words.push_back(std::move(word));
            }
            start = end + 1;
        }
        return words;
    }

    void Api(const httplib::Request& request, const std::string& text, httplib::Response& response) {
        std::string error;
        const auto parsed = ParseApiRequest(text, error);
        if (!parsed) return Refuse(response, 400, error);
        if (parsed->type == ApiRequest::Type::DeleteRecognizer) {
            const Access access = sessions.Delete(parsed->recognizer_id, SessionCookie(request));
            if (access == Access::UnknownId) return Refuse(response, 404, "unknown recognizer");
            if (access == Access::WrongCookie)
                return Refuse(response, 403, "the session does not own this recognizer");
            return Reply(response, 200, R"({"status":"deleted"})");
        }
        std::vector<ExpectedWord> words = Words(parsed->transcript);
        if (words.size() > kMaxWords) return Refuse(response, 413, "transcript too long");
        auto recognizer = sessions.Create(parsed->transcript, std::move(words));
        if (!recognizer) return Refuse(response, 503, "too many live recognizers");
        response.set_header("Set-Cookie", std::string(kCookieName) + "=" + recognizer->cookie +
                                              "; Path=/; HttpOnly; SameSite=Strict");
        Reply(response, 200, nlohmann::ordered_json{{"recognizerID", recognizer->id}}.dump());
    }

    // With the recognizer's lock held.
    const std::string& Decode(Recognizer& recognizer) {
        if (!recognizer.result) {
            auto decoder = Ready().decoders.Acquire();
            const auto tokens = scorer.Score(*decoder, recognizer.audio, recognizer.words);
            recognizer.result = ResultMessage(recognizer.transcript, tokens).dump();
        }
        return *recognizer.result;
    }

    void Recognize(const httplib::Request& request, const std::string& body, httplib::Response& response) {
        const std::string event = request.get_header_value("event-type");
        Access access = Access::UnknownId;
        auto recognizer =
            sessions.Find(request.get_header_value("recognizer-id"), SessionCookie(request), access);
        if (access == Access::UnknownId) return Refuse(response, 404, "unknown recognizer");
        if (access == Access::WrongCookie)
            return Refuse(response, 403, "the session does not own this recognizer");
        std::lock_guard<std::mutex> hold(recognizer->lock);
        recognizer->last_used = std::chrono::steady_clock::now();
        if (event == "streaming-audio") {
            if (body.size() % 2 != 0) return Refuse(response, 400, "audio must be 16-bit samples");
            if (recognizer->result) return Refuse(response, 409, "the session has ended");
            if (recognizer->audio.size() + body.size() / 2 > kMaxRecognizerSamples) {
                return Refuse(response, 413,
                              "audio beyond " + std::to_string(kMaxRecognizerSamples) + " samples");
            }
            AppendPcm(body, recognizer->audio);
            return Reply(response, 200, R"({"status":"ok"})");
        }
        // The client sends this after its last chunk and right before end-session, and then expects
        // the result of everything it streamed. Audio is decoded only at end-session, so no chunk is
        // ever waiting in a queue here: there is nothing to clear, and the received audio stays.
        if (event == "clear-audio-queue") return Reply(response, 200, R"({"status":"ok"})");
        if (event == "end-session") {
            Decode(*recognizer);
            return Reply(response, 200, R"({"status":"ok"})");
        }
        if (event == "get-result") return Reply(response, 200, Decode(*recognizer));
        Refuse(response, 400, "unknown event-type");
    }
};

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
    impl_->loaded = done.get_future().share();
    impl_->loader = std::thread([impl = impl_.get(), done = std::move(done)]() mutable {
        try {
            done.set_value(impl->Load());
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
}

VoiceServer::~VoiceServer() {
    Stop();
    if (impl_->loader.joinable()) impl_->loader.join();
}

std::string VoiceServer::Start() {
    if (impl_->options.port == 0) {
        impl_->port = impl_->http.bind_to_any_port(impl_->options.host);
    } else if (impl_->http.bind_to_port(impl_->options.host, impl_->options.port)) {
        impl_->port = impl_->options.port;
    } else {
        impl_->port = -1;
    }
    if (impl_->port <= 0) {
        throw std::runtime_error("the voice server cannot listen on " + impl_->options.host + ":" +
                                 std::to_string(impl_->options.port));
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    impl_->thread = std::thread([this, ended] {
        impl_->http.listen_after_bind();
        *ended = true;
    });
    // The library ignores stop() until its accept loop runs: a Stop right after Start would hang.
    while (!impl_->http.is_running() && !*ended)
        std::this_thread::yield();
    engine::Log("VOICE SERVER: listening on " + BaseUrl());
    return BaseUrl();
}

void VoiceServer::Stop() {
    if (!impl_) return;
    impl_->http.stop();
    if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id())
        impl_->thread.join();
}

int VoiceServer::Port() const {
    return impl_->port;
}

std::string VoiceServer::BaseUrl() const {
    const std::string& host = impl_->options.host;
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "http://" + shown + ":" + std::to_string(impl_->port);
}

} // namespace tavimo::server
