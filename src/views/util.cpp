/*
 * Connects views to the data providers above them: it finds the nearest parent, builds a provider
 * from it and moves a view's listeners over. It also sets such parents up on objects and checks
 * the form of a token.
 */
#include "views/util.h"

#include <sstream>

namespace MERAK::Common::Views {

std::shared_ptr<UIDataProvider> Util::GetDataProvider(const tavimo::engine::Component& component) {
    if (component.Object() != nullptr) {
        if (auto parent = GetDataProvider<UIDataProviderParent>(*component.Object()))
            return parent->Provider();
    }
    return std::make_shared<UIDataProvider>();
}

void Util::InjectProvider(IDataListener& listener, const tavimo::engine::Component& component) {
    std::shared_ptr<UIDataProvider> fresh = GetDataProvider(component);
    std::shared_ptr<UIDataProvider> old = std::move(listener.dataProvider);
    // The new provider is in place before the transfer, because transferred listeners are called
    // at once and may use `dataProvider`. The local `old` keeps the previous provider alive until
    // its records, which point back to it, are removed.
    listener.dataProvider = fresh;
    if (old) {
        fresh->TransferFrom(*old);
        old->RemoveAll();
    }
}

void Util::SetDataProviderParent(tavimo::engine::GameObject& object, const std::string& path) {
    auto parent = object.GetComponent<UIDataProviderParent>();
    if (!parent) parent = object.AddComponent<UIDataProviderParent>();
    parent->SetPath(path);
}

void Util::SetDataProviderParent(tavimo::engine::GameObject& object, UICompositeDataProvider::Map keyMap) {
    auto parent = object.GetComponent<UIDataProviderParent>();
    if (!parent) parent = object.AddComponent<UIDataProviderParent>();
    parent->SetKeys(std::move(keyMap));
}

bool Util::ValidJWTFormat(const std::string& token) {
    if (token.empty()) return false;
    int pieces = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = token.find('.', start);
        std::size_t end = dot == std::string::npos ? token.size() : dot;
        // An empty piece fails at once: "a..c" and "a.b." are refused, "a.b" ends with two pieces
        // and fails, and "a.b.c" passes.
        if (end == start) return false;
        ++pieces;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return pieces > 2;
}

} // namespace MERAK::Common::Views
