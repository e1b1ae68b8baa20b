/*
 * Keeps a record of each listener beside its registration in the store, so that a whole set can be
 * replayed on another provider or withdrawn. Adding and removing go through overrides that update
 * both the record and the store; the records hold unmapped keys, and each provider applies its own
 * mapping. To move a view, the new provider transfers from the old one first, then the old one
 * removes all of its own.
 */
#include "views/ui_data_provider.h"

namespace MERAK::Common::Views {
namespace {

using OnChange = Globals::OnChange;
using BlindOnChange = Globals::BlindOnChange;

// One recorded listener: a value, a blind or a typed one.
template <typename L> class RegisteredCallbackOf final : public IRegisteredCallback {
public:
    RegisteredCallbackOf(std::string key, UIDataProvider* src, L listener)
        : key_(std::move(key)), src_(src), listener_(std::move(listener)) {}

    const std::string& key() const override { return key_; }
    UIDataProvider* src() const override { return src_; }
    void Transfer(UIDataProvider& provider) const override { provider.AddListener(key_, listener_, true); }
    void Unregister() const override {
        // The key is mapped again here instead of being stored mapped, so the provider's mapping
        // must still be the one under which the listener was added; otherwise the removal would
        // look under another key.
        std::string mapped = src_->Key(key_);
        if constexpr (std::is_same_v<L, TypedListener>) {
            listener_.RemoveFrom(Globals::Instance(), mapped);
        } else {
            Globals::Instance().RemoveListener(mapped, listener_);
        }
    }
    bool Matches(const L& listener) const { return listener_ == listener; }

private:
    std::string key_;
    UIDataProvider* src_;
    L listener_;
};

} // namespace

UIDataProvider::~UIDataProvider() = default;

template <typename L> void UIDataProvider::Record(std::string_view key, const L& listener) {
    auto found = listeners_.find(key);
    if (found == listeners_.end())
        found = listeners_.emplace(std::string(key), decltype(found->second){}).first;
    found->second.push_back(std::make_unique<RegisteredCallbackOf<L>>(std::string(key), this, listener));
}

// Drops one record, the first of the same listener kind that compares equal, so a listener added
// twice under a key needs two removals. The cast passes over records of the other kinds, and a key
// whose list runs empty goes too.
template <typename L> void UIDataProvider::Forget(std::string_view key, const L& listener) {
    auto found = listeners_.find(key);
    if (found == listeners_.end()) return;
    auto& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto* typed = dynamic_cast<RegisteredCallbackOf<L>*>(it->get());
        if (typed != nullptr && typed->Matches(listener)) {
            list.erase(it);
            break;
        }
    }
    if (list.empty()) listeners_.erase(found);
}

void UIDataProvider::AddValueListener(std::string_view key, OnChange listener, bool init) {
    // Recorded before the store is told: with `init` the listener may run at once and remove
    // itself, and that removal has to find the record. The blind and typed versions keep the same
    // order.
    Record(key, listener);
    SimpleDataProvider::AddValueListener(key, std::move(listener), init);
}

void UIDataProvider::AddBlindListener(std::string_view key, BlindOnChange listener, bool init) {
    Record(key, listener);
    SimpleDataProvider::AddBlindListener(key, std::move(listener), init);
}

void UIDataProvider::AddTypedListener(std::string_view key, const TypedListener& listener, bool init) {
    Record(key, listener);
    SimpleDataProvider::AddTypedListener(key, listener, init);
}

void UIDataProvider::RemoveValueListener(std::string_view key, const OnChange& listener) {
    SimpleDataProvider::RemoveValueListener(key, listener);
    Forget(key, listener);
}

void UIDataProvider::RemoveBlindListener(std::string_view key, const BlindOnChange& listener) {
    SimpleDataProvider::RemoveBlindListener(key, listener);
    Forget(key, listener);
}

void UIDataProvider::RemoveTypedListener(std::string_view key, const TypedListener& listener) {
    SimpleDataProvider::RemoveTypedListener(key, listener);
    Forget(key, listener);
}

void UIDataProvider::TransferFrom(const UIDataProvider& other) {
    // Copy the records first: a listener called at once may add or remove listeners of its own.
    std::vector<const IRegisteredCallback*> pass;
    for (const auto& [key, list] : other.listeners_) {
        for (const auto& callback : list)
            pass.push_back(callback.get());
    }
    for (const IRegisteredCallback* callback : pass)
        callback->Transfer(*this);
}

void UIDataProvider::RemoveAll() {
    // The records are taken out first, so the map is already empty while the store is being
    // changed. Unregister goes straight to the store and never through Forget, so nothing alters
    // the lists during the loop.
    auto taken = std::move(listeners_);
    listeners_.clear();
    for (const auto& [key, list] : taken) {
        for (const auto& callback : list)
            callback->Unregister();
    }
}

std::string UICompositeDataProvider::Key(std::string_view key) const {
    for (const auto& [name, root] : map) {
        std::string prefix = "this." + name + ".";
        // The prefix ends in a dot, so "data" does not catch "this.data2.text". Cutting one
        // character short keeps that dot: "this.data." has 10 characters, and the rest from 9 on
        // is ".text", ready to follow the root. A bare "this.data" matches no entry.
        if (key.starts_with(prefix)) return root + std::string(key.substr(prefix.size() - 1));
    }
    return std::string(key);
}

} // namespace MERAK::Common::Views
