/*
 * Turns the account service's reply texts into typed results, tests the form of tokens and hides
 * them in text meant for logs. The three reply readers share ReadObject for the size, depth and
 * shape checks, and two of them fetch their members through ReadText. Failures come back as return
 * values, with the reason in an optional error text. IsWellFormedJwt builds on
 * IsUsableSessionToken and the base64url helpers. Nothing is kept between calls.
 */
#include "services/account_replies.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/base64.h"
#include "engine/bounded_json.h"
#include "services/deep_link_receiver.h"
#include "voice/json_member.h"

namespace MERAK::LQ {
namespace {

using nlohmann::json;
using SRQ::VoiceRecognition::FindMember;

// Limits the nesting of a token's decoded header as well as that of the replies.
constexpr int kMaxDepth = 16;

std::optional<json> ReadObject(std::string_view text, std::string* error) {
    // Tested before parsing, so an oversized reply costs no parsing work.
    if (text.size() > kMaxAccountReplyBytes) {
        if (error) *error = "the reply is longer than " + std::to_string(kMaxAccountReplyBytes) + " bytes";
        return std::nullopt;
    }
    std::optional<json> document = tavimo::engine::ParseBoundedJson(text, kMaxDepth, error);
    if (!document) return std::nullopt;
    if (!document->is_object()) {
        if (error) *error = "the reply is not a JSON object";
        return std::nullopt;
    }
    return document;
}

// A text member: true and `out` set when present as text, true and untouched when absent, false
// when present with another type.
bool ReadText(const json& object, std::string_view name, std::string& out, bool* present,
              std::string* error) {
    const json* member = FindMember(object, name);
    if (present) *present = member != nullptr && member->is_string();
    // A null member passes like an absent one but leaves `present` false, so a null nickname makes
    // a profile incomplete, not unreadable.
    if (member == nullptr || member->is_null()) return true;
    if (!member->is_string()) {
        if (error) *error = "the member " + std::string(name) + " is not a text";
        return false;
    }
    out = member->get<std::string>();
    return true;
}

bool IsBase64UrlPart(std::string_view part) {
    for (char c : part) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

// Maps the two URL-safe characters back to the standard alphabet and restores the padding the URL
// form leaves out: a part of 6 characters gets two "=" to reach 8, one of 8 gets none.
std::optional<std::string> DecodeBase64Url(std::string_view part) {
    std::string standard(part);
    for (char& c : standard) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (standard.size() % 4 != 0)
        standard += '=';
    return tavimo::engine::Base64Decode(standard);
}

} // namespace

std::optional<AuthResult> ReadAuthResult(std::string_view text, std::string* error) {
    std::optional<json> object = ReadObject(text, error);
    if (!object) return std::nullopt;
    AuthResult result;
    if (!ReadText(*object, "status", result.status, nullptr, error) ||
        !ReadText(*object, "session", result.session, nullptr, error) ||
        !ReadText(*object, "message", result.message, nullptr, error) ||
        !ReadText(*object, "partner", result.partner, nullptr, error)) {
        return std::nullopt;
    }
    return result;
}

TokenCheckReply ReadTokenCheckReply(std::string_view text, std::string* errors) {
    std::optional<json> object = ReadObject(text, nullptr);
    if (!object) return TokenCheckReply::NoResponse;
    // Presence alone decides, so an empty list counts as errors too.
    if (const json* found = FindMember(*object, "errors")) {
        // The replace handler matters: by default dump throws on invalid UTF-8, while here bad
        // bytes become replacement characters.
        if (errors) *errors = found->dump(-1, ' ', false, json::error_handler_t::replace);
        return TokenCheckReply::Errors;
    }
    return TokenCheckReply::Valid;
}

std::optional<UserInfo> ReadUserInfo(std::string_view text, std::string* error) {
    std::optional<json> object = ReadObject(text, error);
    if (!object) return std::nullopt;
    UserInfo info;
    bool email = false, nickname = false, name = false;
    if (!ReadText(*object, "email", info.Email, &email, error) ||
        !ReadText(*object, "nickname", info.Username, &nickname, error) ||
        !ReadText(*object, "name", info.Name, &name, error)) {
        return std::nullopt;
    }
    info.complete = email && nickname && name;
    return info;
}

// Tests the form alone; whether the service accepts the token is found out by
// Account::TokenCheckTask. The signature part may be empty: "e30.e30." passes, since "e30" is
// padded to "e30=" and decodes to "{}", a JSON object.
bool IsWellFormedJwt(std::string_view token) {
    std::size_t first = token.find('.');
    if (first == std::string_view::npos) return false;
    std::size_t second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return false;
    std::string_view header = token.substr(0, first);
    std::string_view payload = token.substr(first + 1, second - first - 1);
    std::string_view signature = token.substr(second + 1);
    if (header.empty() || payload.empty() || !IsUsableSessionToken(token)) return false;
    if (!IsBase64UrlPart(header) || !IsBase64UrlPart(payload) || !IsBase64UrlPart(signature)) return false;
    std::optional<std::string> decoded = DecodeBase64Url(header);
    if (!decoded) return false;
    std::optional<json> parsed = tavimo::engine::ParseBoundedJson(*decoded, kMaxDepth);
    return parsed && parsed->is_object();
}

bool IsUsableSessionToken(std::string_view token) {
    if (token.empty() || token.size() > 4096) return false;
    for (char c : token) {
        // Bytes from 0x80 up are refused either way: as negative values by the first test where
        // char is signed, by the second where it is not.
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    return true;
}

std::string MaskToken(std::string_view text) {
    std::string masked;
    bool pieceStarts = true; // at the start of the text or right after "?", "&", "/" or a blank
    std::size_t position = 0;
    while (position < text.size()) {
        if (pieceStarts) {
            // The name is compared decoded, the way the link's parameters are read.
            std::size_t nameEnd = text.find_first_of("=&?/# ", position);
            if (nameEnd != std::string_view::npos && text[nameEnd] == '=' &&
                UrlDecode(text.substr(position, nameEnd - position)) == "token") {
                masked.append(text.substr(position, nameEnd + 1 - position));
                masked += "***";
                // When no separator follows, find_first_of returns npos; min turns that into the
                // text's length, so the loop ends after masking to the end.
                position = std::min(text.find_first_of("&# ", nameEnd + 1), text.size());
                pieceStarts = false;
                continue;
            }
        }
        char c = text[position++];
        masked += c;
        pieceStarts = c == '?' || c == '&' || c == '/' || c == ' ';
    }
    return masked;
}

} // namespace MERAK::LQ
