#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimo::engine {

// The fields of an application/x-www-form-urlencoded body ("a=1&b=x+y", the reverse of FormEncode
// in http_client.h), in order: "+" is a blank, "%XX" a byte. No value when a "%" is not followed by
// two hexadecimal digits. A field without "=" has an empty value; empty pieces between "&" are
// skipped.
std::optional<std::vector<std::pair<std::string, std::string>>> FormDecode(std::string_view body);

} // namespace tavimo::engine
