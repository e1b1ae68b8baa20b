/*
 * Builds the bytes of an HTTP/1.1 reply, with the status line taking its phrase from ReasonPhrase.
 */
#include "server/http_response.h"

namespace tavimo::server {

const char* ReasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // A status without a case still gives a complete status line: 418 becomes "HTTP/1.1 418
    // Unknown".
    default:
        return "Unknown";
    }
}

std::string SerializeResponse(const HttpResponse& response, bool keep_alive) {
    std::string wire;
    // The 160 only estimates the room for the status line and headers; a longer head just makes
    // the string grow.
    wire.reserve(160 + response.body.size());
    wire += "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    if (!response.content_type.empty()) wire += "Content-Type: " + response.content_type + "\r\n";
    // Counted in bytes and written even for an empty body, since on a kept-alive connection the
    // client finds the end of the reply by it.
    wire += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    wire += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // These follow in the vector's order; a repeated name gives a repeated line.
    for (const auto& [name, value] : response.headers)
        wire += name + ": " + value + "\r\n";
    // The blank line ends the headers and is needed even when no body follows.
    wire += "\r\n";
    wire += response.body;
    return wire;
}

} // namespace tavimo::server
