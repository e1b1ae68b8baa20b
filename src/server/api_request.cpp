/*
 * Turns what a client sends into checked values: a JSON request body, one cookie out of a header,
 * and raw audio bytes as samples. The three parsers share no state and show a failure in what they
 * return. The request parser stops at the first problem it meets, and fills only the fields that
 * belong to the request type it found.
 */
#include "server/api_request.h"

#include <algorithm>
#include <cctype>

#include "engine/bounded_json.h"

namespace tavimo::server {
namespace {

// `object` must be a JSON object, as key() throws on an array's iterator. Sizes are compared first
// because std::equal reads as many characters of `name` as the key has. Keys are visited in sorted
// order, so of "Type" and "type" the first is found. The pointer is good only while `object`
// lives.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view name) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return &it.value();
        }
    }
    return nullptr;
}

} // namespace

std::optional<ApiRequest> ParseApiRequest(std::string_view body, std::string& error) {
    const auto json = engine::ParseBoundedJson(body, 8, &error);
    if (!json) {
        error = "malformed JSON: " + error;
        return std::nullopt;
    }
    if (!json->is_object()) {
        error = "the request must be a JSON object";
        return std::nullopt;
    }
    const nlohmann::json* type = Member(*json, "type");
    if (type == nullptr || !type->is_string()) {
        error = "missing \"type\"";
        return std::nullopt;
    }
    ApiRequest request;
    // Only member names ignore case; the value of the type has to match exactly.
    if (*type == "create-recognizer") {
        request.type = ApiRequest::Type::CreateRecognizer;
        if (const nlohmann::json* transcripts = Member(*json, "transcripts")) {
            // An empty array is accepted and, like an absent member, leaves the transcript empty;
            // element 0 is read only after that test.
            if (!transcripts->is_array() || (!transcripts->empty() && !(*transcripts)[0].is_string())) {
                error = "\"transcripts\" must be an array of strings";
                return std::nullopt;
            }
            if (!transcripts->empty()) request.transcript = (*transcripts)[0].get<std::string>();
        }
        // Counts bytes, not characters, so accented letters use up more of the limit; exactly
        // kMaxTranscriptBytes still passes.
        if (request.transcript.size() > kMaxTranscriptBytes) {
            error = "transcript too long";
            return std::nullopt;
        }
        return request;
    }
    if (*type == "delete-recognizer") {
        request.type = ApiRequest::Type::DeleteRecognizer;
        const nlohmann::json* id = Member(*json, "recognizer-id");
        if (id == nullptr || !id->is_string()) {
            error = "missing \"recognizer-id\"";
            return std::nullopt;
        }
        request.recognizer_id = id->get<std::string>();
        return request;
    }
    error = "unknown request type";
    return std::nullopt;
}

// For "a=1; name=value" the first pass takes "a=1", the second " name=value", whose leading space
// is dropped before the names are compared. The first cookie of that name wins, and a piece
// without "=" is passed over.
std::string CookieValue(std::string_view header, std::string_view name) {
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string_view::npos) end = header.size();
        std::string_view pair = header.substr(start, end - start);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
            // Only the first "=" separates name from value, so "t=a=b" yields "a=b".
            return std::string(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return {};
}

bool AppendPcm(std::string_view bytes, std::vector<std::int16_t>& samples) {
    // Tested before anything is appended, so a refused block leaves `samples` as it was.
    if (bytes.size() % 2 != 0) return false;
    samples.reserve(samples.size() + bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Without the unsigned casts, a byte from 0x80 up could be sign-extended and spoil the
        // other half of the sample. Bytes 34 12 give 0x1234, and FF FF give -1.
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8))));
    }
    return true;
}

} // namespace tavimo::server
