/*
 * Turns the shipped JSON resource into a settings struct. Load fetches the text and logs one
 * message for either a missing resource or a failed Parse, while Parse reports its reason through
 * the optional error pointer.
 */
#include "services/experiments/plonket_settings.h"

#include "engine/bounded_json.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace Plonket {

std::optional<PlonketSettings> PlonketSettings::Parse(std::string_view text, std::string* error) {
    std::optional<nlohmann::json> document = tavimo::engine::ParseBoundedJson(text, 4, error);
    if (!document) return std::nullopt;
    if (!document->is_object()) {
        if (error) *error = "the settings are not a JSON object";
        return std::nullopt;
    }
    // The struct's own defaults serve as fallbacks: {"AppID":"x"} leaves PathForLocalFiles at
    // "Plonket". A key that is present with an unusable type, such as a number for AppID, throws
    // instead, and the whole document is refused.
    PlonketSettings settings;
    try {
        settings.CustomerID = document->value("CustomerID", settings.CustomerID);
        settings.AppID = document->value("AppID", settings.AppID);
        settings.UseBaseStaticData = document->value("UseBaseStaticData", settings.UseBaseStaticData);
        settings.OfflineOnly = document->value("OfflineOnly", settings.OfflineOnly);
        settings.PathForLocalFiles = document->value("PathForLocalFiles", settings.PathForLocalFiles);
    } catch (const nlohmann::json::exception& failure) {
        if (error) *error = failure.what();
        return std::nullopt;
    }
    return settings;
}

std::optional<PlonketSettings> PlonketSettings::Load() {
    std::optional<std::string> text = tavimo::engine::Resources::Instance().LoadText("PlonketSettings");
    // This text stands when there is no resource to parse; Parse replaces it with its own reason.
    std::string error = "the resource is missing";
    std::optional<PlonketSettings> settings = text ? Parse(*text, &error) : std::nullopt;
    if (!settings) {
        tavimo::engine::LogError(
            "Couldn't find a PlonketSetting asset in Resources. Please create a settings object "
            "first! (" +
            error + ")");
    }
    return settings;
}

} // namespace Plonket
