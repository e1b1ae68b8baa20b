/*
 * Parses JSON with a callback that sees each array or object as it opens and throws to abandon the
 * parse at the depth limit. One template serves both value types and turns either kind of failure
 * into an empty result.
 */
#include "engine/bounded_json.h"

namespace tavimo::engine {
namespace {

// Unrelated to the library's exceptions, so the depth limit gets its own message.
struct TooDeep {};

template <typename Json>
std::optional<Json> ParseBounded(std::string_view text, int max_depth, std::string* error) {
    auto limit = [max_depth](int depth, typename Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
            // The outermost container opens at depth 0: with max_depth 2, [[1]] passes and [[[1]]]
            // throws.
            if (depth >= max_depth) throw TooDeep{};
        }
        return true;
    };
    try {
        return Json::parse(text, limit);
    } catch (const TooDeep&) {
        if (error != nullptr) *error = "nested deeper than " + std::to_string(max_depth) + " levels";
    } catch (const typename Json::exception& e) {
        if (error != nullptr) *error = e.what();
    }
    return std::nullopt;
}

} // namespace

std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, int max_depth, std::string* error) {
    return ParseBounded<nlohmann::json>(text, max_depth, error);
}

std::optional<nlohmann::ordered_json> ParseBoundedOrderedJson(std::string_view text, int max_depth,
                                                              std::string* error) {
    return ParseBounded<nlohmann::ordered_json>(text, max_depth, error);
}

} // namespace tavimo::engine
