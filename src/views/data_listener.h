#pragma once

#include <memory>

#include "engine/component.h"
#include "views/ui_data_provider.h"

namespace MERAK::Common::Views {

// A data-bound view: it reads and watches variables through dataProvider, which Util::InjectProvider
// sets from the nearest UIDataProviderParent and replaces (moving the listeners) when that parent
// changes.
class IDataListener {
public:
    virtual ~IDataListener() = default;
    std::shared_ptr<UIDataProvider> dataProvider;
};

// The base of the views in this folder: a component that binds when it starts.
class DataView : public tavimo::engine::Component, public IDataListener {
protected:
    // Binds, then calls OnBound().
    void OnStart() override;
    virtual void OnBound() {}
    // This component as the typed shared pointer that listeners hold weakly.
    template <typename T> std::shared_ptr<T> Self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
};

} // namespace MERAK::Common::Views
