#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/simple_data_provider.h"

namespace MERAK::Common::Views {

using Model::Globals;
using Model::TypedListener;

class UIDataProvider;

// A listener added through a UIDataProvider, recorded under the key as the widget wrote it (before
// mapping), so it can be moved to another provider or removed with everything else.
class IRegisteredCallback {
public:
    virtual ~IRegisteredCallback() = default;
    // The unmapped key.
    virtual const std::string& key() const = 0;
    // The provider it was added through.
    virtual UIDataProvider* src() const = 0;
    // Adds the same listener through `provider` (with init), recorded there.
    virtual void Transfer(UIDataProvider& provider) const = 0;
    // Removes it from the store through src() (on src()'s mapping of key()).
    virtual void Unregister() const = 0;
};

// A data provider whose "this." keys resolve against `path` (see SimpleDataProvider) and which
// records every listener added through it, so that a view can move all its listeners to a new
// provider at once when its parent's data changes. Main thread only.
class UIDataProvider : public Model::SimpleDataProvider {
public:
    UIDataProvider() = default;
    explicit UIDataProvider(std::string path) : SimpleDataProvider(std::move(path)) {}
    ~UIDataProvider() override;

    // Re-adds every listener recorded in `other` through this provider, each called at once with
    // the value under this mapping. `other` keeps its records (RemoveAll drops them).
    void TransferFrom(const UIDataProvider& other);
    // Removes every recorded listener from the store and forgets them.
    void RemoveAll();

    // The recorded listeners by unmapped key.
    const std::map<std::string, std::vector<std::unique_ptr<IRegisteredCallback>>, std::less<>>&
    listeners() const {
        return listeners_;
    }

protected:
    void AddValueListener(std::string_view key, OnChange listener, bool init) override;
    void AddBlindListener(std::string_view key, BlindOnChange listener, bool init) override;
    void AddTypedListener(std::string_view key, const TypedListener& listener, bool init) override;
    void RemoveValueListener(std::string_view key, const OnChange& listener) override;
    void RemoveBlindListener(std::string_view key, const BlindOnChange& listener) override;
    void RemoveTypedListener(std::string_view key, const TypedListener& listener) override;

private:
    template <typename L> void Record(std::string_view key, const L& listener);
    template <typename L> void Forget(std::string_view key, const L& listener);

    std::map<std::string, std::vector<std::unique_ptr<IRegisteredCallback>>, std::less<>> listeners_;
};

// A UIDataProvider that maps "this." + name + "." to a root per name, the first entry in insertion
// order that starts the key winning ("this.data.text" with data -> "runtime.lesson.prompt" is
// "runtime.lesson.prompt.text"); a key matching no entry is used unchanged.
class UICompositeDataProvider : public UIDataProvider {
public:
    using Map = std::vector<std::pair<std::string, std::string>>;
    explicit UICompositeDataProvider(Map map) : map(std::move(map)) {}

    std::string Key(std::string_view key) const override;

    Map map;
};

} // namespace MERAK::Common::Views
