#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavimo::engine {

// Parses `text` as one JSON document whose arrays and objects nest at most `max_depth` deep, so a
// hostile file cannot exhaust the stack when the value is walked or freed. No value when the text is
// not JSON or nests deeper; `error` (when given) says why.
std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, int max_depth,
                                               std::string* error = nullptr);
// The same, keeping the members of each object in the order of the text.
std::optional<nlohmann::ordered_json> ParseBoundedOrderedJson(std::string_view text, int max_depth,
                                                              std::string* error = nullptr);

} // namespace tavimo::engine
