/*
 * Serves lesson translations over HTTP, with the listener on a thread of its own and requests
 * handled by a pool of workers. A request passes from Handle, which decodes the form, to
 * Translate, which finds the lesson, checks the language and tries the cache before it runs the
 * translator. The workers share the cache under its lock. Start binds the port before it launches
 * the listening thread, and Stop joins that thread before Impl is destroyed.
 */
#include "services/translation_server/translation_server.h"

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include <sys/socket.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/form_decode.h"
#include "engine/log.h"

namespace tavimo::services {
namespace {

constexpr std::size_t kMaxBodyBytes = 4096;
constexpr auto kStartWait = std::chrono::seconds(5);

std::string Reply(const char* status, const std::string& text = {}) {
    return nlohmann::json{{"status", status}, {"text", text}}.dump();
}

// The first value of a field, or no value.
std::optional<std::string> Field(const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return std::nullopt;
}

} // namespace

struct TranslationServer::Impl {
    TranslationServerOptions options;
    LessonTexts lessons;
    ApertiumTranslator translator;
    httplib::Server http;
    std::thread thread;
    std::mutex cacheLock;
    // Holds successful translations only, so a failed one is tried again on the next request.
    std::map<std::pair<std::string, std::string>, std::string> cache;

    // translator is built from the member options, not from the parameter already moved from; this
    // relies on options being declared before translator.
    Impl(TranslationServerOptions o, LessonTexts l)
        : options(std::move(o)), lessons(std::move(l)), translator(options.translator) {}

    void Handle(const httplib::Request& request, httplib::Response& response) {
        const auto fields = engine::FormDecode(request.body);
        const std::optional<std::string> id = fields ? Field(*fields, "id") : std::nullopt;
        const std::optional<std::string> language = fields ? Field(*fields, "language") : std::nullopt;
        if (!id || !language) {
            response.status = 400;
            response.set_content(Reply("bad request"), "application/json");
            return;
        }
        // Translate sets the status only when the translator fails; otherwise it stays unset and
        // the library sends 200.
        response.set_content(Translate(*id, *language, response.status), "application/json");
    }

    std::string Translate(const std::string& id, const std::string& language, int& status) {
        const std::optional<std::string_view> text = lessons.Text(id);
        if (!text) return Reply("unknown lesson");
        if (!translator.Supports(language)) return Reply("unknown language");
        {
            // The lock covers the lookup but not the translation below, so a slow translator
            // process does not hold up answers from the cache. Two workers may therefore translate
            // the same pair at once; each then answers with its own result.
            std::lock_guard<std::mutex> hold(cacheLock);
            auto found = cache.find({id, language});
            if (found != cache.end()) return Reply("success", found->second);
        }
        std::string error;
        std::optional<std::string> translated = translator.Translate(language, *text, error);
        if (!translated) {
            engine::LogError("TRANSLATION SERVER: " + id + " into " + language + ": " + error);
            status = 500;
            return Reply("failed");
        }
        std::lock_guard<std::mutex> hold(cacheLock);
        // A full cache evicts nothing: with maxCached at 8192, a pair that comes after 8192 others
        // is translated anew on each request.
        if (cache.size() < options.maxCached) cache[{id, language}] = *translated;
        return Reply("success", *translated);
    }
};

TranslationServer::TranslationServer(TranslationServerOptions options, LessonTexts lessons)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(lessons))) {
    httplib::Server& http = impl_->http;
    const int workers = impl_->options.workers;
    // The library takes ownership of the queue this returns and deletes it, hence the bare new.
    http.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<std::size_t>(workers)); };
    // The library would also set SO_REUSEPORT, letting a second server share a port in use.
    http.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(kMaxBodyBytes);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_keep_alive_timeout(1);
    // The handler holds a bare this, which stays valid because the class can be neither copied nor
    // moved and the destructor stops the server first.
    http.Post("/translate", [this](const httplib::Request& request, httplib::Response& response) {
        impl_->Handle(request, response);
    });
}

TranslationServer::~TranslationServer() {
    Stop();
}

std::string TranslationServer::Start() {
    const std::string& host = impl_->options.host;
    int port = impl_->options.port;
    if (port == 0) {
        port = impl_->http.bind_to_any_port(host);
    } else if (!impl_->http.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0)
        throw std::runtime_error("the translation service cannot listen on " + host + ":" +
                                 std::to_string(impl_->options.port) + " (in use, or not an address here)");
    impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
    // A stop before the accept loop runs would be lost and leave it running for ever.
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!impl_->http.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A colon in the host means an IPv6 address, which needs brackets in a URL, or its colons
    // would run into the one before the port.
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::string url = "http://" + shown + ":" + std::to_string(port) + "/translate";
    engine::Log("TRANSLATION SERVER: listening on " + url);
    return url;
}

void TranslationServer::Stop() {
    // The thread is joinable only between a successful bind and the join below, so a second Stop,
    // or one without a Start, returns here.
    if (!impl_->thread.joinable()) return;
    impl_->http.stop();
    impl_->thread.join();
}

} // namespace tavimo::services
