#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavimo::server {

// A reply of the voice server's transport.
struct HttpResponse {
    int status = 200;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers; // beyond the ones the transport writes
    std::string body;
};

// The reply as it goes on the wire: status line, headers (Content-Type, Content-Length, Connection
// and the reply's own) and body in one buffer, so that it leaves in one write.
std::string SerializeResponse(const HttpResponse& response, bool keep_alive);

// The reason phrase of a status ("Not Found"); "Unknown" for one the server never sends.
const char* ReasonPhrase(int status);

} // namespace tavimo::server
