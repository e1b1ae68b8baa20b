#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Plonket {

// The experiment package's configuration, shipped as the JSON resource "PlonketSettings":
// {"CustomerID": ..., "AppID": ..., "UseBaseStaticData": bool, "OfflineOnly": bool,
// "PathForLocalFiles": ...}. The file store's base address is the setting "env.plonket_url".
struct PlonketSettings {
    std::string CustomerID;
    std::string AppID;
    bool UseBaseStaticData = true;
    bool OfflineOnly = false;
    std::string PathForLocalFiles = "Plonket";

    // The shipped settings; none (and a log line) when the resource is missing or unreadable.
    static std::optional<PlonketSettings> Load();
    static std::optional<PlonketSettings> Parse(std::string_view text, std::string* error = nullptr);
};

} // namespace Plonket
