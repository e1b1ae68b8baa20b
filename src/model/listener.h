#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace MERAK::Common::Model {

// Who registered a listener. Listeners are identified by owner and function key, so the owner's
// identity is an address; an owner may also be held weakly (a screen component, or anything owned
// by a std::shared_ptr), and its listeners count as dead once it is gone: the store drops them at
// the next notification without calling them.
class ListenerOwner {
public:
    // No owner (a free function).
    ListenerOwner() = default;

    // An owner that outlives its listeners (it removes them before it goes).
    static ListenerOwner Plain(const void* owner) {
        ListenerOwner result;
        result.identity_ = owner;
        return result;
    }

    // An owner whose lifetime `alive` tracks: once every std::shared_ptr sharing it is gone, the
    // owner's listeners are dead. `identity` is the owner's address (it may differ from the tracked
    // pointer, e.g. a component whose engine object hands out a liveness token).
    static ListenerOwner Weak(const void* identity, std::weak_ptr<const void> alive) {
        ListenerOwner result;
        result.identity_ = identity;
        result.alive_ = std::move(alive);
        result.weak_ = true;
        return result;
    }
    template <typename T> static ListenerOwner Weak(const std::shared_ptr<T>& owner) {
        return Weak(owner.get(), std::weak_ptr<const void>(owner));
    }

    bool IsDead() const { return weak_ && alive_.expired(); }
    const void* Identity() const { return identity_; }

    friend bool operator==(const ListenerOwner& a, const ListenerOwner& b) {
        return a.identity_ == b.identity_;
    }

private:
    const void* identity_ = nullptr;
    std::weak_ptr<const void> alive_;
    bool weak_ = false;
};

// The comparable "function" half of a listener's identity (std::function has none): a member
// function pointer, a function pointer, a captureless lambda (its type is the identity), the address
// of a tag object, or any small value whose bytes are its identity.
class ListenerKey {
public:
    ListenerKey() = default;

    template <typename F>
    requires(std::is_trivially_copyable_v<F> && sizeof(F) <= 16 &&
             (std::is_empty_v<F> || std::is_member_function_pointer_v<F> || std::is_pointer_v<F> ||
              std::has_unique_object_representations_v<F>)) explicit ListenerKey(const F& f)
        : type_(&typeid(F)) {
        if constexpr (!std::is_empty_v<F>) {
            std::memcpy(bytes_, &f, sizeof(F));
        }
    }

    friend bool operator==(const ListenerKey& a, const ListenerKey& b) {
        if (a.type_ != b.type_ && (a.type_ == nullptr || b.type_ == nullptr || *a.type_ != *b.type_))
            return false;
        return std::memcmp(a.bytes_, b.bytes_, sizeof(a.bytes_)) == 0;
    }

private:
    const std::type_info* type_ = nullptr;
    unsigned char bytes_[16] = {};
};

// A listener: a function with an identity (owner + key). Two listeners are equal when owner and key
// match, whatever their std::function holds.
template <typename... Args> class Listener {
public:
    using Function = std::function<void(Args...)>;

    Listener(ListenerOwner owner, ListenerKey key, Function function)
        : owner_(std::move(owner)), key_(key), function_(std::move(function)) {}

    // A free function, or a captureless lambda: no owner, the function itself is the key.
    template <typename F>
    requires(std::is_empty_v<F> || std::is_pointer_v<F>) && std::is_invocable_v<F, Args...> static Listener
        Free(F function) {
        return Listener(ListenerOwner(), ListenerKey(function), Function(function));
    }

    // `method` of `object`; the object must remove the listener before it goes.
    template <typename C, typename M>
    requires std::is_member_function_pointer_v<M>
    static Listener Bind(C* object, M method) {
        return Listener(ListenerOwner::Plain(object), ListenerKey(method), [object, method](Args... args) {
            std::invoke(method, object, std::forward<Args>(args)...);
        });
    }

    // `method` of an object held weakly: once the object is gone the listener is dead and never
    // called again.
    template <typename C, typename M>
    requires std::is_member_function_pointer_v<M>
    static Listener Bind(const std::shared_ptr<C>& object, M method) {
        std::weak_ptr<C> weak = object;
        return Listener(ListenerOwner::Weak(object), ListenerKey(method), [weak, method](Args... args) {
            if (auto strong = weak.lock()) std::invoke(method, strong.get(), std::forward<Args>(args)...);
        });
    }

    const ListenerOwner& Owner() const { return owner_; }
    const ListenerKey& Key() const { return key_; }
    bool IsDead() const { return owner_.IsDead(); }

    void operator()(Args... args) const { function_(std::forward<Args>(args)...); }

    friend bool operator==(const Listener& a, const Listener& b) {
        return a.owner_ == b.owner_ && a.key_ == b.key_;
    }

private:
    ListenerOwner owner_;
    ListenerKey key_;
    Function function_;
};

} // namespace MERAK::Common::Model
