#pragma once

#include <concepts>
#include <string_view>

#include "model/globals.h"
#include "model/typed_listener.h"
#include "model/value.h"

namespace MERAK::Common::Model {

// The store's operations on text keys, as offered by every data provider: a provider maps each key
// (resolving "this." against its own data) and forwards to Globals. Expression evaluation and the
// lesson states take one so that relative keys resolve against a widget's data.
//
// The public operations are fixed; implementations override the protected hooks, so a derived class
// never hides the typed templates.
class IGlobalStringDataProvider : public Object {
public:
    using OnChange = Globals::OnChange;
    using BlindOnChange = Globals::BlindOnChange;
    template <typename T> using OnChangeOf = Globals::OnChangeOf<T>;

    Value Get(std::string_view key) { return GetValue(key); }
    template <typename T> T Get(std::string_view key) { return Convert<T>(GetValue(key)); }
    void Set(std::string_view key, Value value) { SetValue(key, std::move(value)); }
    template <std::same_as<Composite> C> void Set(std::string_view key, C composite, bool polling = true) {
        SetComposite(key, std::move(composite), polling);
    }

    void AddListener(std::string_view key, OnChange listener, bool init = true) {
        AddValueListener(key, std::move(listener), init);
    }
    void AddListener(std::string_view key, BlindOnChange listener, bool init = true) {
        AddBlindListener(key, std::move(listener), init);
    }
    template <typename T> void AddListener(std::string_view key, OnChangeOf<T> listener, bool init = true) {
        AddTypedListener(key, TypedListener(std::move(listener)), init);
    }
    void AddListener(std::string_view key, const TypedListener& listener, bool init = true) {
        AddTypedListener(key, listener, init);
    }

    void RemoveListener(std::string_view key, const OnChange& listener) {
        RemoveValueListener(key, listener);
    }
    void RemoveListener(std::string_view key, const BlindOnChange& listener) {
        RemoveBlindListener(key, listener);
    }
    template <typename T> void RemoveListener(std::string_view key, const OnChangeOf<T>& listener) {
        RemoveTypedListener(key, TypedListener(listener));
    }
    void RemoveListener(std::string_view key, const TypedListener& listener) {
        RemoveTypedListener(key, listener);
    }

protected:
    virtual Value GetValue(std::string_view key) = 0;
    virtual void SetValue(std::string_view key, Value value) = 0;
    virtual void SetComposite(std::string_view key, Composite composite, bool polling) = 0;
    virtual void AddValueListener(std::string_view key, OnChange listener, bool init) = 0;
    virtual void AddBlindListener(std::string_view key, BlindOnChange listener, bool init) = 0;
    virtual void AddTypedListener(std::string_view key, const TypedListener& listener, bool init) = 0;
    virtual void RemoveValueListener(std::string_view key, const OnChange& listener) = 0;
    virtual void RemoveBlindListener(std::string_view key, const BlindOnChange& listener) = 0;
    virtual void RemoveTypedListener(std::string_view key, const TypedListener& listener) = 0;
};

} // namespace MERAK::Common::Model
