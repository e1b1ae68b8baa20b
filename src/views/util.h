#pragma once

#include <memory>
#include <string>

#include "engine/game_object.h"
#include "views/data_listener.h"
#include "views/ui_data_provider.h"
#include "views/ui_data_provider_parent.h"

namespace MERAK::Common::Views {

// Helpers of the data binding.
struct Util {
    // The provider of the nearest UIDataProviderParent on the component's object or an ancestor;
    // a provider without path when there is none.
    static std::shared_ptr<UIDataProvider> GetDataProvider(const tavimo::engine::Component& component);
    // The nearest component of type T on the object or an ancestor, or null.
    template <typename T>
    static std::shared_ptr<T> GetDataProvider(const tavimo::engine::GameObject& object) {
        for (const tavimo::engine::GameObject* up = &object; up != nullptr; up = up->Parent()) {
            if (auto found = up->GetComponent<T>()) return found;
        }
        return nullptr;
    }
    // Binds a view to its current provider, moving its listeners from the old one.
    static void InjectProvider(IDataListener& listener, const tavimo::engine::Component& component);
    static void SetDataProviderParent(tavimo::engine::GameObject& object, const std::string& path);
    static void SetDataProviderParent(tavimo::engine::GameObject& object,
                                      UICompositeDataProvider::Map keyMap);
    // A signed web token has the form header.payload.signature: more than two non-empty pieces.
    static bool ValidJWTFormat(const std::string& token);
    static std::string EvaluateExpression(const std::string& expression) { return expression; }
};

} // namespace MERAK::Common::Views
