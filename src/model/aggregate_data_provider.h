#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/simple_data_provider.h"

namespace MERAK::Common::Model {

// A data provider that maps "this." + name + "." to a root per name: with data -> "runtime.custom.prompt",
// "this.data.text" is "runtime.custom.prompt.text". The first entry (in the order given) whose prefix
// starts the key wins; a key that matches none is used unchanged.
class AggregateDataProvider : public SimpleDataProvider {
public:
    using NameToRoot = std::vector<std::pair<std::string, std::string>>;

    explicit AggregateDataProvider(const NameToRoot& map);

    std::string Key(std::string_view key) const override;

    // "this." + name + "." -> root, in the order given.
    const NameToRoot& map() const { return map_; }

private:
    NameToRoot map_;
};

} // namespace MERAK::Common::Model
