/*
 * Holds the current meaning of "this" and pushes changes down the object tree. A setter stores the
 * new path or map, then the walk gives each bound view on this object and below a fresh provider.
 */
#include "views/ui_data_provider_parent.h"

#include "engine/game_object.h"
#include "views/data_listener.h"
#include "views/util.h"

namespace MERAK::Common::Views {
namespace {

void Rebind(tavimo::engine::GameObject& object) {
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        if (auto* listener = dynamic_cast<IDataListener*>(component.get());
            listener && listener->dataProvider) {
            Util::InjectProvider(*listener, *component);
        }
    }
    // The walk goes on past a nested UIDataProviderParent; views below that one are rebound to it
    // again, as the nearest parent wins.
    for (tavimo::engine::GameObject* child : object.Children())
        Rebind(*child);
}

} // namespace

void UIDataProviderParent::SetPath(std::string path) {
    // An equal path changes nothing, so a map set earlier stays in force.
    if (path == path_) return;
    path_ = std::move(path);
    map_.reset();
    UpdateChildren();
}

void UIDataProviderParent::SetKeys(UICompositeDataProvider::Map map) {
    map_ = std::move(map);
    UpdateChildren();
}

std::shared_ptr<UIDataProvider> UIDataProviderParent::Provider() const {
    if (map_) return std::make_shared<UICompositeDataProvider>(*map_);
    return std::make_shared<UIDataProvider>(path_);
}

void UIDataProviderParent::UpdateChildren() {
    if (Object() != nullptr) Rebind(*Object());
}

} // namespace MERAK::Common::Views
