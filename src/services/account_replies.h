#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace MERAK::LQ {

// Readers of the account service's replies. Every reply is outside input: each reader checks the
// size, the JSON and the member types, and says what is wrong instead of throwing.

// The authentication endpoint's reply (members matched by name regardless of letter case; missing
// ones stay empty, members of another type than text make the reply unreadable).
struct AuthResult {
    std::string status;
    std::string session;
    std::string message;
    std::string partner;
};

// Profile of the identity provider's user-info endpoint.
struct UserInfo {
    std::string Username;
    std::string Email;
    std::string Name;
    // "email", "nickname" and "name" were all there, as texts.
    bool complete = false;
};

// What the token check's GraphQL reply says.
enum class TokenCheckReply { Valid, Errors, NoResponse };

// Replies longer than this are not read.
constexpr std::size_t kMaxAccountReplyBytes = 64u * 1024u;

std::optional<AuthResult> ReadAuthResult(std::string_view text, std::string* error = nullptr);
// `errors` receives the reply's "errors" member as compact JSON when there is one.
TokenCheckReply ReadTokenCheckReply(std::string_view text, std::string* errors = nullptr);
std::optional<UserInfo> ReadUserInfo(std::string_view text, std::string* error = nullptr);

// A JSON web token: three dot-separated base64url parts, the first two not empty and the first a
// JSON object (the header). Nothing else is stored as a sign-in token from an app link.
bool IsWellFormedJwt(std::string_view token);
// A session token fit to be stored and sent in a header: 1 to 4096 visible ASCII characters.
bool IsUsableSessionToken(std::string_view token);

// The text with the value of every "token" parameter replaced by "***", for log lines and stored
// link texts; a name written with percent escapes ("tok%65n") counts too.
std::string MaskToken(std::string_view text);

} // namespace MERAK::LQ
