/*
 * Wraps a listener for some type T in an object whose own type does not mention T. The constructor
 * stores the listener in an Impl<T> behind the Concept interface, and each call is forwarded
 * there, where T is known again and the matching Globals template can be named. Copies share one
 * immutable Impl, so copying is cheap and a recorded copy can later remove what another copy
 * added.
 */
#pragma once

#include <memory>
#include <string_view>
#include <typeindex>
#include <utility>

#include "model/globals.h"

namespace MERAK::Common::Model {

// A typed listener (Globals::OnChangeOf<T>) with its type erased, so that data providers can take,
// record and re-add typed listeners through virtual operations.
class TypedListener {
public:
    template <typename T>
    explicit TypedListener(Globals::OnChangeOf<T> listener)
        : impl_(std::make_shared<const Impl<T>>(std::move(listener))) {}

    void AddTo(Globals& globals, std::string_view key, bool init) const { impl_->AddTo(globals, key, init); }
    void RemoveFrom(Globals& globals, std::string_view key) const { impl_->RemoveFrom(globals, key); }

    std::type_index Type() const { return impl_->Type(); }
    const ListenerOwner& Owner() const { return impl_->Owner(); }
    const ListenerKey& Key() const { return impl_->Key(); }

    // Same type, owner and function key.
    friend bool operator==(const TypedListener& a, const TypedListener& b) {
        // The type is part of the identity: the same owner and function key registered for int and
        // for float are two different listeners.
        return a.Type() == b.Type() && a.Owner() == b.Owner() && a.Key() == b.Key();
    }

private:
    // Virtual functions cannot be templates, so this interface lists the operations without T and
    // Impl supplies them for each T.
    struct Concept {
        virtual ~Concept() = default;
        virtual void AddTo(Globals& globals, std::string_view key, bool init) const = 0;
        virtual void RemoveFrom(Globals& globals, std::string_view key) const = 0;
        virtual std::type_index Type() const = 0;
        virtual const ListenerOwner& Owner() const = 0;
        virtual const ListenerKey& Key() const = 0;
    };
    template <typename T> struct Impl final : Concept {
        explicit Impl(Globals::OnChangeOf<T> listener) : listener(std::move(listener)) {}
        void AddTo(Globals& globals, std::string_view key, bool init) const override {
            // Passes the stored listener without moving from it, so one TypedListener can be added
            // under several keys or added again after removal.
            globals.AddListener<T>(key, listener, init);
        }
        void RemoveFrom(Globals& globals, std::string_view key) const override {
            globals.RemoveListener<T>(key, listener);
        }
        std::type_index Type() const override { return typeid(T); }
        const ListenerOwner& Owner() const override { return listener.Owner(); }
        const ListenerKey& Key() const override { return listener.Key(); }
        Globals::OnChangeOf<T> listener;
    };

    std::shared_ptr<const Concept> impl_;
};

} // namespace MERAK::Common::Model
