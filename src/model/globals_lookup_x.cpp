/*
 * Key lookups over a Globals store, and a bulk delete built on one of them; an empty prefix
 * matches every key.
 */
#include "model/globals_lookup_x.h"

namespace MERAK::Common::Model::GlobalsLookupX {

std::vector<std::string> Find(const Globals& globals, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto& key : globals.List()) {
        if (std::regex_search(key, pattern)) found.push_back(std::move(key));
    }
    return found;
}

std::vector<std::string> StartsWith(const Globals& globals, std::string_view prefix) {
    std::vector<std::string> found;
    for (auto& key : globals.List()) {
        if (key.starts_with(prefix)) found.push_back(std::move(key));
    }
    return found;
}

bool DeleteTree(Globals& globals, std::string_view prefix) {
    bool all = true;
    for (const auto& key : StartsWith(globals, prefix)) {
        // Delete stands left of && so that it still runs for the remaining keys after one has
        // returned false.
        all = globals.Delete(key) && all;
    }
    return all;
}

} // namespace MERAK::Common::Model::GlobalsLookupX
