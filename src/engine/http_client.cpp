/*
 * Runs HTTP requests side by side on one libcurl multi handle, without blocking the caller. Start
 * files a Transfer under its id and Poll moves the data, takes ended transfers out of the map and
 * hands each reply to its completion through Finish. Completions therefore run only inside Poll,
 * which has to be called regularly. HttpAwaiter builds on this to suspend a task until its reply
 * is there. The small parsers and the form encoder hold no state.
 */
#include "engine/http_client.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>

#include <curl/curl.h>

#include "engine/log.h"

namespace tavimo::engine {
namespace {

constexpr long kMaxRedirects = 5;

// The casts matter: std::tolower is undefined for a negative char, which a header byte above 127
// may be.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Also takes off the line end, which libcurl leaves on the header lines it delivers.
std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

} // namespace

// With repeated headers the first one received wins; the value is returned as a copy.
std::optional<std::string> HttpReply::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto encode = [](std::string_view text, std::string& out) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Reading bytes as unsigned keeps c >> 4 within 0 to 15. "/" is 47, so 47 >> 4 = 2 and 47
        // & 15 = 15 give "%2F".
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each field adds at least its "=", so the body is empty only before the first one, even
        // if names and values are empty.
        if (!body.empty()) body += '&';
        encode(name, body);
        body += '=';
        encode(value, body);
    }
    return body;
}

// Splits at the first colon, so the value may contain more of them: "Host: a:80" gives "Host" and
// "a:80". The blank line that ends the headers has no colon and yields nothing.
std::optional<std::pair<std::string, std::string>> ParseHeaderLine(std::string_view line) {
    if (StartsWithIgnoringCase(line, "HTTP/")) return std::nullopt;
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view name = Trim(line.substr(0, colon));
    if (name.empty()) return std::nullopt;
    return std::make_pair(std::string(name), std::string(Trim(line.substr(colon + 1))));
}

// Takes the three digits after the first blank and whatever text follows: "HTTP/1.1 404 Not Found"
// gives 4 * 100 + 0 * 10 + 4 = 404 and "Not Found". The text is empty where the server sends none,
// as in HTTP/2.
std::optional<std::pair<long, std::string>> ParseStatusLine(std::string_view line) {
    if (!StartsWithIgnoringCase(line, "HTTP/")) return std::nullopt;
    auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(space + 1);
    if (rest.size() < 3 || !std::isdigit(static_cast<unsigned char>(rest[0])) ||
        !std::isdigit(static_cast<unsigned char>(rest[1])) ||
        !std::isdigit(static_cast<unsigned char>(rest[2]))) {
        return std::nullopt;
    }
    long status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    return std::make_pair(status, std::string(Trim(rest.substr(3))));
}

// One request from Start to its completion. libcurl holds raw pointers to this object, its error
// buffer and its request body, so it must stay at one address: it lives behind a unique_ptr, and
// only that pointer moves.
struct HttpClient::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    HttpRequest request;
    HttpReply reply;
    Completion done;
    std::string reason;
    std::string start_error; // set when the request never reached libcurl
    bool too_large = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    // The easy handle goes before the header list it refers to. Whoever destroys a transfer that
    // is in the multi handle must remove it from there first.
    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (header_list != nullptr) curl_slist_free_all(header_list);
    }

    // Called by libcurl for every piece of the body. A body of exactly max_reply_bytes still
    // passes; the piece that would exceed it is dropped whole, and too_large lets Finish tell this
    // abort from other write errors.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        size_t bytes = size * count;
        if (transfer.reply.body.size() + bytes > transfer.request.max_reply_bytes) {
            transfer.too_large = true;
            return 0; // aborts the transfer
        }
        transfer.reply.body.append(data, bytes);
        return bytes;
    }

    // libcurl passes one complete header line per call, not ended by a zero, hence the explicit
    // length. Returning less than was given would abort the transfer, so lines that parse as
    // neither kind are accepted too.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        if (auto status = ParseStatusLine(line)) {
            // Each reply of a redirect chain starts anew: only the final one's headers are kept.
            transfer.reply.headers.clear();
            transfer.reason = status->second;
        } else if (auto header = ParseHeaderLine(line)) {
            transfer.reply.headers.push_back(std::move(*header));
        }
        return size * count;
    }
};

// The global set-up must come before other libcurl use and is done once per process, however many
// clients there are.
HttpClient::HttpClient() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    CloseAll();
    curl_multi_cleanup(Multi(multi_));
}

// Drops every request without calling its completion, then swaps in a new multi handle, so the
// client can be used again afterwards.
void HttpClient::CloseAll() {
    for (auto& [id, transfer] : transfers_) {
        // A transfer with a start_error was never added to the multi handle, even if it has an
        // easy handle.
        if (transfer->easy != nullptr && transfer->start_error.empty()) {
            curl_multi_remove_handle(Multi(multi_), transfer->easy);
        }
    }
    transfers_.clear();
    // The multi handle owns the cache of kept-alive connections: only its cleanup closes them.
    curl_multi_cleanup(Multi(multi_));
    multi_ = curl_multi_init();
}

// Failures are not reported here: they are noted in start_error, and the next Poll passes them to
// the completion. The caller thus gets the id before its completion can run.
HttpClient::RequestId HttpClient::Start(HttpRequest request, Completion done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = next_id_++;
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    Transfer& t = *transfer;
    const HttpRequest& r = t.request;

    if (!StartsWithIgnoringCase(r.url, "http://") && !StartsWithIgnoringCase(r.url, "https://")) {
        t.start_error = "unsupported address: " + r.url;
    } else if (r.method != "GET" && r.method != "POST") {
        t.start_error = "unsupported method: " + r.method;
    } else if ((t.easy = curl_easy_init()) == nullptr) {
        t.start_error = "cannot create a transfer";
    }
    if (t.start_error.empty()) {
        CURL* easy = t.easy;
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        // Lets Poll get from a finished easy handle back to its Transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Small requests (an audio chunk's headers, then its body) must not wait for the delayed
        // acknowledgement of the one before.
        curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Holds redirects to the same two schemes as the check on the first address, so a server
        // cannot lead the client to, say, a local file.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.follow_redirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error_buffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        // At zero or below no limit is set, and libcurl by default has none. Adding 0.5 rounds to
        // the nearest millisecond: 0.0126 s gives 13.1, cut to 13.
        if (r.timeout_seconds > 0) {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout_seconds * 1000.0 + 0.5));
        }
        bool has_expect = false;
        for (const auto& [name, value] : r.headers) {
            has_expect = has_expect || EqualsIgnoringCase(name, "Expect");
            // "Name;" is libcurl's way of sending a header with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            // The list copies the text, so line may go out of scope.
            t.header_list = curl_slist_append(t.header_list, line.c_str());
        }
        if (r.method == "POST") {
            // Waiting for "100 Continue" would add a round trip to every audio chunk.
            if (!has_expect) t.header_list = curl_slist_append(t.header_list, "Expect:");
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // libcurl does not copy the body: it reads from t.request, which lives as long as the
            // transfer. The explicit size lets the body contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.header_list);
        if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK)
            t.start_error = "cannot start the transfer";
    }
    RequestId id = t.id;
    transfers_.emplace(id, std::move(transfer));
    return id;
}

// The completion is dropped uncalled. An id that has already ended or was never given out is
// ignored, so a late call does no harm.
void HttpClient::Cancel(RequestId id) {
    auto found = transfers_.find(id);
    if (found == transfers_.end()) return;
    if (found->second->easy != nullptr && found->second->start_error.empty()) {
        curl_multi_remove_handle(Multi(multi_), found->second->easy);
    }
    transfers_.erase(found);
}

// Works in three passes: let libcurl progress, collect what ended, then run the completions.
// Transfers that failed in Start join the ended ones with code -1, which no CURLcode uses.
void HttpClient::Poll() {
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    std::vector<std::pair<Transfer*, int>> ended;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer != nullptr) ended.emplace_back(transfer, static_cast<int>(message->data.result));
    }
    for (auto& [id, transfer] : transfers_) {
        if (!transfer->start_error.empty()) ended.emplace_back(transfer.get(), -1);
    }
    // Completions may start or cancel requests: take every ended transfer out of the map first.
    std::vector<std::pair<std::unique_ptr<Transfer>, int>> finished;
    for (auto& [transfer, code] : ended) {
        auto found = transfers_.find(transfer->id);
        if (found == transfers_.end()) continue;
        // Must precede the destruction of the easy handle; start failures, with code -1, were
        // never added.
        if (code >= 0) curl_multi_remove_handle(Multi(multi_), transfer->easy);
        finished.emplace_back(std::move(found->second), code);
        transfers_.erase(found);
    }
    // finished now owns these transfers, so a completion that cancels its own id or calls CloseAll
    // does not destroy the reply being handed over.
    for (auto& [transfer, code] : finished)
        Finish(*transfer, code);
}

// The first cause that applies sets the error: a failed start, the size limit, a libcurl error,
// then a status of 400 or more. The limit is tested before the libcurl code because that abort
// also shows up there, as a plain write error.
void HttpClient::Finish(Transfer& transfer, int curl_code) {
    HttpReply& reply = transfer.reply;
    if (curl_code < 0) {
        reply.error = transfer.start_error;
    } else {
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &reply.status);
        auto code = static_cast<CURLcode>(curl_code);
        if (transfer.too_large) {
            reply.error = "reply larger than " + std::to_string(transfer.request.max_reply_bytes) + " bytes";
        } else if (code != CURLE_OK) {
            reply.error = curl_easy_strerror(code);
            // The buffer often says more than the general text for the code, but may be empty.
            if (transfer.error_buffer[0] != '\0') reply.error += std::string(": ") + transfer.error_buffer;
        } else if (reply.status >= 400) {
            // Gives for example "HTTP 404 Not Found"; the body and headers received stay in the
            // reply.
            reply.error = "HTTP " + std::to_string(reply.status);
            if (!transfer.reason.empty()) reply.error += " " + transfer.reason;
        }
    }
    if (!transfer.done) return;
    // An exception from one completion is logged here, so the others that ended in the same Poll
    // still run.
    try {
        transfer.done(std::move(reply));
    } catch (const std::exception& e) {
        LogException(std::string("HTTP completion failed: ") + e.what());
    }
}

// Sleeps until a socket is ready or the time is up: 0.05 becomes 50 ms, and a negative time
// becomes 0. It delivers nothing itself; Poll must follow.
void HttpClient::WaitForActivity(double max_seconds) {
    if (transfers_.empty()) return;
    int events = 0;
    curl_multi_poll(Multi(multi_), nullptr, 0, static_cast<int>(std::max(0.0, max_seconds) * 1000.0),
                    &events);
}

// Counts failed starts too, until Poll has delivered them.
std::size_t HttpClient::InFlight() const {
    return transfers_.size();
}

HttpAwaiter HttpClient::Get(std::string url, HttpHeaders headers) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return Send(std::move(request));
}

HttpAwaiter HttpClient::Post(std::string url, std::string body, HttpHeaders headers) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return Send(std::move(request));
}

// Runs also when a waiting task is destroyed: the request is cancelled, so its completion can no
// longer wake that task. An id of 0 means nothing was started.
HttpAwaiter::~HttpAwaiter() {
    if (id_ != 0 && !reply_->has_value()) client_->Cancel(id_);
}

// The completion captures copies of reply_ and the waker rather than this awaiter. It stores the
// reply before waking the task, so the task finds it on resuming. As completions run only in Poll,
// id_ is set by then.
void HttpAwaiter::await_suspend(Task::Handle task) {
    TaskWaker waker = SuspendUntilWoken(task);
    id_ = client_->Start(std::move(request_), [reply = reply_, waker](HttpReply result) {
        *reply = std::move(result);
        waker.Wake();
    });
}

} // namespace tavimo::engine
