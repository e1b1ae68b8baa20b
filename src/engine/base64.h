#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavimo::engine {

// Standard base64 (RFC 4648 alphabet, "=" padding).
std::string Base64Encode(std::string_view bytes);
// No value unless `text` is padded base64 of the standard alphabet with nothing else in it.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace tavimo::engine
