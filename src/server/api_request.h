#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// The JSON body of POST /api, validated: a create-recognizer or delete-recognizer request.
struct ApiRequest {
    enum class Type { CreateRecognizer, DeleteRecognizer };
    Type type = Type::CreateRecognizer;
    std::string transcript;    // create: the first transcript, "" when none
    std::string recognizer_id; // delete
};

inline constexpr std::size_t kMaxTranscriptBytes = 4096;

// No value, with `error` saying why, for anything else: malformed or deeply nested JSON, an unknown
// type, members of the wrong kind, a transcript longer than kMaxTranscriptBytes. Member names are
// matched without regard to letter case.
std::optional<ApiRequest> ParseApiRequest(std::string_view body, std::string& error);

// The value of cookie `name` in a Cookie header ("a=1; name=value"); "" when absent.
std::string CookieValue(std::string_view header, std::string_view name);

// Appends 16-bit little-endian samples; false (nothing appended) for an odd number of bytes.
bool AppendPcm(std::string_view bytes, std::vector<std::int16_t>& samples);

} // namespace tavimo::server
