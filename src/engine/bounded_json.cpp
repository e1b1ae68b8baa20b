#include "engine/bounded_json.h"

namespace tavimo::engine {
namespace {

struct TooDeep {};

} // namespace

std::optional<nlohmann::json> ParseBoundedJson(std::string_view text, int max_depth, std::string* error) {
    auto limit = [max_depth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if (event == nlohmann::json::parse_event_t::object_start ||
            event == nlohmann::json::parse_event_t::array_start) {
            if (depth >= max_depth) throw TooDeep{};
        }
        return true;
    };
    try {
        return nlohmann::json::parse(text, limit);
    } catch (const TooDeep&) {
        if (error != nullptr) *error = "nested deeper than " + std::to_string(max_depth) + " levels";
    } catch (const nlohmann::json::exception& e) {
        if (error != nullptr) *error = e.what();
    }
    return std::nullopt;
}

} // namespace tavimo::engine
