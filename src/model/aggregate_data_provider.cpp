/*
 * Turns keys with a named "this." prefix into keys under that name's root, by a linear search
 * through prefixes built once.
 */
#include "model/aggregate_data_provider.h"

namespace MERAK::Common::Model {

// The closing "." keeps names apart: "this.data." does not match "this.database.text".
AggregateDataProvider::AggregateDataProvider(const NameToRoot& map) {
    map_.reserve(map.size());
    for (const auto& [name, root] : map)
        map_.emplace_back("this." + name + ".", root);
}

std::string AggregateDataProvider::Key(std::string_view key) const {
    for (const auto& [prefix, root] : map_) {
        if (key.starts_with(prefix)) {
            // The prefix's final "." stays, between the root and the rest.
            std::string mapped = root;
            mapped += key.substr(prefix.size() - 1);
            return mapped;
        }
    }
    return std::string(key);
}

} // namespace MERAK::Common::Model
