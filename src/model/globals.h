#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/listener.h"
#include "model/model_error.h"
#include "model/value.h"

namespace MERAK::Common::Model {

// The process-wide store of named, dynamically typed variables with change listeners.
//
// Reading never fails: reading a key that was never written creates it holding the empty value,
// and a typed read of a missing or unconvertible value yields the type's default (see Convert).
//
// Threads: the store belongs to the main (frame) thread. Every operation except Peek and PeekValue
// is main-thread only. Peek and PeekValue may be called from any thread at any time: they never
// create a variable, never evaluate a computed value (a composite reads as the default) and never
// call listeners; they take the store's small lock, which the main thread holds only while it
// inserts, removes or stores a variable. Objects and lists are shared by reference, so a list read
// this way must not be changed in place by the main thread (sheet cells never are).
class Globals {
public:
    using OnChange = Listener<const Value&>;
    using BlindOnChange = Listener<>;
    template <typename T> using OnChangeOf = Listener<const T&>;

    inline static const std::string REENTRANCY_ERROR =
        "Cannot change/notify a global variable from within a listener";

    // The one store of the app, created on first use. Separate instances serve tests and tools.
    static Globals& Instance();

    Globals();
    ~Globals();
    Globals(const Globals&) = delete;
    Globals& operator=(const Globals&) = delete;

    // The current value, a composite evaluated; a fresh empty value when the stored value is null.
    Value Get(std::string_view key);

    // The current value converted to T (Convert); never fails, never null.
    template <typename T> T Get(std::string_view key) {
        const Value& stored = Ensure(key).data;
        if (const Composite* composite = stored.If<Composite>()) {
            Composite keep = *composite; // the function may replace the stored value while it runs
            return Convert<T>((*keep)());
        }
        return Convert<T>(stored);
    }

    // The stored value without evaluating a composite; null when null was stored.
    Value GetRaw(std::string_view key);

    // Stores and notifies; the variable leaves the poll set. A listener's failure propagates here.
    // Set(key, nullptr) stores null; Set(key, 0) stores the number.
    void Set(std::string_view key, Value value);
    // Stores a computed value and notifies; with `polling` it is re-notified by every Poll().
    // A null composite is stored as null. (A template, so that a literal 0 or nullptr never picks it.)
    template <std::same_as<Composite> C> void Set(std::string_view key, C composite, bool polling = true) {
        SetComposite(key, std::move(composite), polling);
    }

    // True when the variable is gone; false when it must wait for its listeners (it then holds the
    // empty value until its last listener is removed, or lives on if written again). Listeners are
    // not notified.
    bool Delete(std::string_view key);

    // The live keys, in the order they were created.
    std::vector<std::string> List() const;

    // Notifies every variable of the poll set, in the order they joined it.
    void Poll();

    // Runs the key's listeners with its current value.
    void Notify(std::string_view key);

    // Appends a listener; with `init` it is called at once (outside the notification guard).
    void AddListener(std::string_view key, OnChange listener, bool init = true);
    void AddListener(std::string_view key, BlindOnChange listener, bool init = true);
    template <typename T> void AddListener(std::string_view key, OnChangeOf<T> listener, bool init = true);

    // Removes the most recently added equal listener (none: nothing happens); a variable waiting
    // for deletion goes with its last listener.
    void RemoveListener(std::string_view key, const OnChange& listener);
    void RemoveListener(std::string_view key, const BlindOnChange& listener);
    template <typename T> void RemoveListener(std::string_view key, const OnChangeOf<T>& listener);

    // Thread-safe reads that never create a variable (see the class comment): a missing key, a
    // composite or an unconvertible value reads as the default.
    template <typename T> T Peek(std::string_view key) const {
        std::lock_guard lock(mutex_);
        auto it = variables_.find(key);
        if (it == variables_.end() || it->second->data.IsComposite()) return GetDefault<T>();
        return Convert<T>(it->second->data);
    }
    Value PeekValue(std::string_view key) const;

private:
    template <typename T> using SharedList = std::shared_ptr<const std::vector<T>>;

    struct Variable {
        Value data;
        SharedList<OnChange> listeners; // replaced, never changed in place: a pass keeps its snapshot
        SharedList<BlindOnChange> blindListeners;
        std::uint64_t created = 0;
        bool notifying = false;
        bool garbage = false;
        bool polled = false;
        bool CanDelete() const;
    };

    struct IConverter {
        virtual ~IConverter() = default;
        virtual bool Empty() const = 0;
    };
    template <typename T> struct Converter;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    template <typename V> using KeyMap = std::unordered_map<std::string, V, KeyHash, std::equal_to<>>;

    const std::shared_ptr<Variable>& EnsureEntry(std::string_view key) {
        auto it = variables_.find(key);
        return it != variables_.end() ? it->second : Insert(key);
    }
    Variable& Ensure(std::string_view key) { return *EnsureEntry(key); }
    const std::shared_ptr<Variable>& Insert(std::string_view key);
    std::shared_ptr<Variable> Find(std::string_view key) const;
    void Store(Variable& variable, Value value);
    void NotifyVariable(const std::shared_ptr<Variable>& variable);
    void SetComposite(std::string_view key, Composite composite, bool polling);
    void SetPolled(const std::shared_ptr<Variable>& variable, bool polled);
    void DeleteIfWaiting(std::string_view key);
    static Value Evaluate(const Value& stored);

    template <typename T> std::shared_ptr<Converter<T>> FindConverter(std::string_view key) const;

    KeyMap<std::shared_ptr<Variable>> variables_;
    KeyMap<std::vector<std::pair<std::type_index, std::shared_ptr<IConverter>>>> converters_;
    std::vector<std::shared_ptr<Variable>> poll_;
    std::uint64_t nextCreated_ = 0;
    mutable std::mutex mutex_; // guards variables_' structure and every Variable::data against Peek
};

// A typed-listener adapter: one per key and type, itself an ordinary value listener of the key,
// converting each value once for all typed listeners of its type.
template <typename T> struct Globals::Converter : Globals::IConverter {
    Converter(Globals& globals, std::string key) : globals(globals), Key(std::move(key)) {}

    bool Empty() const override { return listeners->empty(); }

    Globals::OnChange AsValueListener(const std::shared_ptr<Converter>& self) {
        static const char tag = 0;
        std::weak_ptr<Converter> weak = self;
        return Globals::OnChange(ListenerOwner::Plain(this), ListenerKey(&tag), [weak](const Value& value) {
            if (auto adapter = weak.lock()) adapter->Receive(value);
        });
    }

    // Drops the dead typed listeners, then converts once and calls the others in order.
    void Receive(const Value& value) {
        SharedList<OnChangeOf<T>> pass = listeners;
        bool anyDead = false;
        for (const auto& listener : *pass)
            anyDead = anyDead || listener.IsDead();
        if (anyDead) {
            for (const auto& listener : *pass) {
                if (listener.IsDead()) globals.RemoveListener<T>(Key, listener);
            }
            pass = listeners;
        }
        if (pass->empty()) return;
        T converted = Convert<T>(value);
        for (const auto& listener : *pass) {
            if (!listener.IsDead()) listener(converted);
        }
    }

    Globals& globals;
    std::string Key;
    SharedList<OnChangeOf<T>> listeners = std::make_shared<const std::vector<OnChangeOf<T>>>();
};

template <typename T>
std::shared_ptr<Globals::Converter<T>> Globals::FindConverter(std::string_view key) const {
    auto entry = converters_.find(key);
    if (entry == converters_.end()) return nullptr;
    for (const auto& [type, adapter] : entry->second) {
        if (type == std::type_index(typeid(T))) return std::static_pointer_cast<Converter<T>>(adapter);
    }
    return nullptr;
}

template <typename T> void Globals::AddListener(std::string_view key, OnChangeOf<T> listener, bool init) {
    auto adapter = FindConverter<T>(key);
    if (!adapter) {
        adapter = std::make_shared<Converter<T>>(*this, std::string(key));
        auto entry = converters_.find(key);
        if (entry == converters_.end())
            entry = converters_.emplace(std::string(key), decltype(entry->second)()).first;
        entry->second.emplace_back(std::type_index(typeid(T)), adapter);
        AddListener(key, adapter->AsValueListener(adapter), false);
    }
    auto next = std::make_shared<std::vector<OnChangeOf<T>>>(*adapter->listeners);
    next->push_back(listener);
    adapter->listeners = std::move(next);
    if (init) listener(Get<T>(key));
}

template <typename T> void Globals::RemoveListener(std::string_view key, const OnChangeOf<T>& listener) {
    auto entry = converters_.find(key);
    if (entry == converters_.end()) return;
    if (auto adapter = FindConverter<T>(key)) {
        const auto& current = *adapter->listeners;
        for (auto it = current.rbegin(); it != current.rend(); ++it) {
            if (*it == listener) {
                auto next = std::make_shared<std::vector<OnChangeOf<T>>>(current);
                next->erase(next->begin() + (current.rend() - it - 1));
                adapter->listeners = std::move(next);
                break;
            }
        }
        if (adapter->Empty()) {
            auto& adapters = entry->second;
            std::erase_if(adapters, [&](const auto& item) { return item.second == adapter; });
            if (adapters.empty()) converters_.erase(entry);
            RemoveListener(key, adapter->AsValueListener(adapter));
        }
    }
    DeleteIfWaiting(key);
}

} // namespace MERAK::Common::Model
