/*
 * Turns the parsed common options into the app's start-up options: both folders are resolved
 * first, then each override is split into key and value, in the order given.
 */
#include "cli/app_options.h"

#include <stdexcept>

#include "engine/folders.h"

namespace tavimo::cli {

MERAK::LQ::AppOptions MakeAppOptions(const CommonOptions& common) {
    MERAK::LQ::AppOptions options;
    options.assets = engine::ResolveAssetsFolder(common.assets);
    options.dataFolder = engine::ResolveDataFolder(common.data_dir);
    for (const std::string& entry : common.env_overrides) {
        std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw std::invalid_argument("--env takes KEY=VALUE, not \"" + entry + "\"");
        }
        // Only the first equals sign splits, so env.MODE=a=b is stored as MODE with the value a=b.
        std::string key = entry.substr(0, equals);
        if (key.rfind("env.", 0) == 0) key.erase(0, 4);
        options.env.emplace_back(key, entry.substr(equals + 1));
    }
    return options;
}

}  // namespace tavimo::cli
