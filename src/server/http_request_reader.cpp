/*
 * Turns a stream of bytes into HTTP/1.x requests, one at a time, without doing any I/O. Feed
 * gathers bytes in head_ until the blank line, ParseHead checks them and fills request_, and Feed
 * then copies exactly the announced number of body bytes. The state goes from Reading to Complete
 * or Failed and stays there until Next, which Take calls once it has moved the request out.
 */
#include "server/http_request_reader.h"

#include <algorithm>
#include <cctype>

namespace tavimo::server {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has. The
    // casts matter as well: std::tolower is undefined for negative values, which a plain char
    // above 0x7f may be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// RFC 9110 token characters.
bool IsToken(std::string_view text) {
    static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
    // all_of holds for empty text, so that case is refused separately; a header line such as ": x"
    // fails here.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || kMarks.find(c) != std::string_view::npos;
    });
}

bool IsVisible(std::string_view text) {
    // Empty text passes, so ParseHead tests the target for emptiness itself.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7f;
    });
}

// Header values may hold spaces and tabs, and bytes above ASCII, but no other control characters.
bool IsFieldValue(std::string_view text) {
    // A lone CR or LF that the split on CRLF left inside a line is below 0x20 and fails here. An
    // empty value passes.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A Content-Length value: digits only, at most 18 of them (no overflow).
bool ParseLength(std::string_view text, std::size_t& length) {
    // 18 digits stay below 10^18, which fits a 64-bit size_t. Signs, spaces and lists such as "5,
    // 5" fail at the first non-digit.
    if (text.empty() || text.size() > 18) return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

} // namespace

std::string HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameLetters(key, name)) return value;
    }
    return {};
}

bool HttpRequest::KeepAlive() const {
    const std::string connection = Header("Connection");
    // A missing header reads as "", which matches neither word: HTTP/1.1 then stays open and
    // HTTP/1.0 closes.
    if (minor_version == 0) return SameLetters(connection, "keep-alive");
    return !SameLetters(connection, "close");
}

HttpRequestReader::HttpRequestReader(HttpLimits limits) : limits_(limits) {}

void HttpRequestReader::Fail(int status, std::string message) {
    state_ = State::Failed;
    failure_status_ = status;
    failure_message_ = std::move(message);
}

bool HttpRequestReader::WantsContinue() const {
    return headers_done_ && SameLetters(request_.Header("Expect"), "100-continue");
}

// Works on views into head_, so whatever is kept must be copied into request_ before Feed clears
// that buffer. Each failure returns before headers_done_ is set.
void HttpRequestReader::ParseHead(std::string_view head) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < head.size()) {
        const std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(head.substr(start));
            break;
        }
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    // The request line: METHOD SP TARGET SP HTTP/1.x
    const std::string_view line = lines.empty() ? std::string_view() : lines.front();
    const std::size_t first = line.find(' ');
    // Exactly two spaces are accepted. "GET /a HTTP/1.1" has them at 3 and 6, so the target is the
    // 2 characters from 4; a doubled space adds a third and gives 400.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos)
        return Fail(400, "malformed request line");
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(method)) return Fail(400, "malformed method");
    if (target.empty() || target.front() != '/' || !IsVisible(target)) return Fail(400, "malformed target");
    if (version == "HTTP/1.1") {
        request_.minor_version = 1;
    } else if (version == "HTTP/1.0") {
        request_.minor_version = 0;
    } else if (version.substr(0, 5) == "HTTP/") {
        return Fail(505, "HTTP version not supported");
    } else {
        return Fail(400, "malformed request line");
    }
    request_.method = std::string(method);
    request_.target = std::string(target);
    // Without a "?" find returns npos and substr takes the whole target.
    request_.path = std::string(target.substr(0, target.find('?')));
    // The request line has been accepted by now, so lines is not empty and the subtraction cannot
    // wrap.
    if (lines.size() - 1 > limits_.max_headers) return Fail(431, "too many headers");
    bool has_length = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view header = lines[i];
        const std::size_t colon = header.find(':');
        if (colon == std::string_view::npos) return Fail(400, "malformed header");
        const std::string_view name = header.substr(0, colon);
        const std::string_view value = Trim(header.substr(colon + 1));
        // A name with white space before the colon, or a folded line, is a smuggling vector.
        if (!IsToken(name)) return Fail(400, "malformed header name");
        if (!IsFieldValue(value)) return Fail(400, "malformed header value");
        if (SameLetters(name, "Transfer-Encoding")) return Fail(501, "transfer codings are not accepted");
        if (SameLetters(name, "Content-Length")) {
            // A repeated Content-Length passes only with the same value: 5 and 5 is accepted, 5
            // and 6 gives 400.
            std::size_t length = 0;
            if (!ParseLength(value, length) || (has_length && length != body_length_))
                return Fail(400, "malformed Content-Length");
            has_length = true;
            body_length_ = length;
        }
        request_.headers.emplace_back(std::string(name), std::string(value));
    }
    // Must precede the reserve below, or a client could make it allocate memory merely by
    // announcing a huge body.
    if (body_length_ > limits_.max_body_bytes) return Fail(413, "request body too large");
    headers_done_ = true;
    request_.body.reserve(body_length_);
    if (body_length_ == 0) state_ = State::Complete;
}

std::size_t HttpRequestReader::Feed(std::string_view bytes) {
    std::size_t used = 0;
    if (state_ != State::Reading) return used;
    if (!bytes.empty()) started_ = true;
    if (!headers_done_) {
        // Look for the blank line that ends the head, across the bytes kept from earlier reads.
        const std::size_t kept = head_.size();
        // The blank line may be split between reads, so the search backs up by 3. With 10 bytes
        // kept that end in CR LF CR, it starts at 7, finds the end there, and one new byte is
        // used: 7 + 4 - 10.
        const std::size_t from = kept < 3 ? 0 : kept - 3;
        // Bounds head_ to the limit plus the 4 bytes of the blank line. While the state is
        // Reading, kept is no larger than the limit, so the subtraction cannot wrap.
        head_.append(bytes.substr(0, std::min(bytes.size(), limits_.max_header_bytes + 4 - kept)));
        const std::size_t end = head_.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            if (head_.size() > limits_.max_header_bytes) Fail(431, "request header too large");
            return bytes.size();
        }
        used = end + 4 - kept;
        ParseHead(std::string_view(head_).substr(0, end));
        head_.clear();
        // Either the head was refused or the request has no body; the bytes after the head stay
        // with the caller.
        if (state_ != State::Reading) return used;
        bytes.remove_prefix(used);
    }
    // Takes no more than the body still lacks, so the start of a pipelined request is left over
    // and shows in the returned count.
    const std::size_t wanted = std::min(bytes.size(), body_length_ - request_.body.size());
    request_.body.append(bytes.substr(0, wanted));
    if (request_.body.size() == body_length_) state_ = State::Complete;
    return used + wanted;
}

HttpRequest HttpRequestReader::Take() {
    // Call only when Complete. Next then replaces the moved-from request with a fresh one.
    HttpRequest request = std::move(request_);
    Next();
    return request;
}

void HttpRequestReader::Next() {
    state_ = State::Reading;
    started_ = false;
    headers_done_ = false;
    head_.clear();
    body_length_ = 0;
    request_ = HttpRequest();
    failure_status_ = 0;
    failure_message_.clear();
}

} // namespace tavimo::server
