#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "views/ui_data_provider.h"

namespace MERAK::Common::Views {

// Decides what "this" means for the data-bound views below it: a path, or a map from names to roots.
// Changing either rebinds every data-bound view below, active or not.
class UIDataProviderParent : public tavimo::engine::Component {
public:
    const std::string& Path() const { return path_; }
    // A different path also clears the map.
    void SetPath(std::string path);
    void SetKeys(UICompositeDataProvider::Map map);
    const std::optional<UICompositeDataProvider::Map>& Keys() const { return map_; }

    // A new provider on every call: a composite one when a map is set, else one on the path.
    std::shared_ptr<UIDataProvider> Provider() const;
    // Rebinds the data-bound views below.
    void UpdateChildren();

private:
    std::string path_;
    std::optional<UICompositeDataProvider::Map> map_;
};

} // namespace MERAK::Common::Views
