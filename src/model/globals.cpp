/*
 * Keeps each variable as a shared entry in a hash map and sends writes down one path: find or
 * create the entry, adjust its poll membership, swap in the value under the lock, then run the
 * listeners synchronously. Listener lists are replaced by changed copies, so a running pass keeps
 * its own snapshot. Deleting a variable that still has listeners only empties and marks it;
 * removing the last listener completes the deletion.
 */
#include "model/globals.h"

#include <algorithm>

namespace MERAK::Common::Model {
namespace {

// Builds a new list because a notification pass may be iterating over the old one; a null list
// counts as empty.
template <typename L>
std::shared_ptr<const std::vector<L>> Appended(const std::shared_ptr<const std::vector<L>>& list,
                                               L listener) {
    auto next = list ? std::make_shared<std::vector<L>>(*list) : std::make_shared<std::vector<L>>();
    next->push_back(std::move(listener));
    return next;
}

// The list without its last entry equal to `listener`; the same list when there is none.
template <typename L>
std::shared_ptr<const std::vector<L>> WithoutLast(const std::shared_ptr<const std::vector<L>>& list,
                                                  const L& listener) {
    if (!list) return list;
    auto found = std::find(list->rbegin(), list->rend(), listener);
    if (found == list->rend()) return list;
    auto next = std::make_shared<std::vector<L>>(*list);
    // Turns the reverse position into an index: in {a, b, a} the last a gives 3 - 1 = 2, so the
    // earlier a stays.
    next->erase(next->begin() + (list->rend() - found - 1));
    return next;
}

// Returns the same pointer when no listener is dead, so an ordinary notification copies nothing.
template <typename L>
std::shared_ptr<const std::vector<L>> WithoutDead(const std::shared_ptr<const std::vector<L>>& list) {
    if (!list || std::none_of(list->begin(), list->end(), [](const L& l) { return l.IsDead(); })) return list;
    auto next = std::make_shared<std::vector<L>>(*list);
    std::erase_if(*next, [](const L& l) { return l.IsDead(); });
    return next;
}

template <typename L> bool IsEmpty(const std::shared_ptr<const std::vector<L>>& list) {
    return !list || list->empty();
}

} // namespace

Globals& Globals::Instance() {
    static Globals instance;
    return instance;
}

Globals::Globals() = default;
Globals::~Globals() = default;

bool Globals::Variable::CanDelete() const {
    return garbage && IsEmpty(listeners) && IsEmpty(blindListeners);
}

const std::shared_ptr<Globals::Variable>& Globals::Insert(std::string_view key) {
    auto variable = std::make_shared<Variable>();
    variable->created = nextCreated_++;
    std::lock_guard lock(mutex_);
    // The reference points into the map: it survives later insertions but not removal of the key,
    // so callers that run listeners copy the pointer first.
    return variables_.emplace(std::string(key), std::move(variable)).first->second;
}

std::shared_ptr<Globals::Variable> Globals::Find(std::string_view key) const {
    auto it = variables_.find(key);
    return it == variables_.end() ? nullptr : it->second;
}

void Globals::Store(Variable& variable, Value value) {
    // The old value goes after the lock is released: an object's destructor may use the store.
    {
        std::lock_guard lock(mutex_);
        std::swap(variable.data, value);
    }
}

Value Globals::Evaluate(const Value& stored) {
    if (const Composite* composite = stored.If<Composite>()) {
        Composite keep = *composite; // the function may replace the stored value while it runs
        return (*keep)();
    }
    return stored;
}

Value Globals::Get(std::string_view key) {
    Value value = Evaluate(Ensure(key).data);
    if (value.IsNull()) return Value();
    return value;
}

Value Globals::GetRaw(std::string_view key) {
    return Ensure(key).data;
}

Value Globals::PeekValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = variables_.find(key);
    if (it == variables_.end() || it->second->data.IsComposite() || it->second->data.IsNull()) return Value();
    return it->second->data;
}

void Globals::Set(std::string_view key, Value value) {
    std::shared_ptr<Variable> variable = EnsureEntry(key);
    // Leaving the poll set first means a failing listener is not called again on every frame.
    SetPolled(variable, false);
    Store(*variable, std::move(value));
    // Writing revives a variable waiting for deletion. This must precede the notification, or a
    // listener removing itself there could delete the entry just written.
    variable->garbage = false;
    NotifyVariable(variable);
}

void Globals::SetComposite(std::string_view key, Composite composite, bool polling) {
    if (!composite) {
        Set(key, Value::Null());
        return;
    }
    std::shared_ptr<Variable> variable = EnsureEntry(key);
    SetPolled(variable, polling);
    Store(*variable, Value(std::move(composite)));
    variable->garbage = false;
    NotifyVariable(variable);
}

void Globals::SetPolled(const std::shared_ptr<Variable>& variable, bool polled) {
    // Keeps poll_ free of duplicates and lets a variable that is already polled hold its place in
    // the order.
    if (variable->polled == polled) return;
    variable->polled = polled;
    if (polled) {
        poll_.push_back(variable);
    } else {
        std::erase(poll_, variable);
    }
}

bool Globals::Delete(std::string_view key) {
    auto variable = Find(key);
    if (!variable) return true;
    SetPolled(variable, false);
    // Lets DeleteIfWaiting finish the removal later if listeners keep the entry alive now.
    variable->garbage = true;
    Store(*variable, Value());
    if (!IsEmpty(variable->listeners) || !IsEmpty(variable->blindListeners)) return false;
    std::shared_ptr<Variable> removed; // released after the lock
    {
        std::lock_guard lock(mutex_);
        auto it = variables_.find(key);
        removed = std::move(it->second);
        variables_.erase(it);
    }
    return true;
}

void Globals::DeleteIfWaiting(std::string_view key) {
    auto variable = Find(key);
    // Without the garbage mark CanDelete is false, so a variable that merely loses its last
    // listener survives.
    if (variable && variable->CanDelete()) Delete(key);
}

std::vector<std::string> Globals::List() const {
    std::vector<std::pair<std::uint64_t, const std::string*>> ordered;
    ordered.reserve(variables_.size());
    for (const auto& [key, variable] : variables_)
        ordered.emplace_back(variable->created, &key);
    // Creation numbers are unique, so the key pointers never decide the order.
    std::sort(ordered.begin(), ordered.end());
    std::vector<std::string> keys;
    keys.reserve(ordered.size());
    for (const auto& entry : ordered)
        keys.push_back(*entry.second);
    return keys;
}

void Globals::Poll() {
    // Listeners may change poll_, so the pass walks a copy: variables that leave are skipped by
    // the check below, and those that join wait for the next Poll.
    std::vector<std::shared_ptr<Variable>> pass = poll_;
    for (const auto& variable : pass) {
        if (variable->polled) NotifyVariable(variable);
    }
}

void Globals::Notify(std::string_view key) {
    std::shared_ptr<Variable> variable = EnsureEntry(key);
    NotifyVariable(variable);
}

void Globals::NotifyVariable(const std::shared_ptr<Variable>& variable) {
    // The flag is per variable, so a listener may still write other keys. A nested Set of the same
    // key has already stored its value when this throws.
    if (variable->notifying) {
        variable->notifying = false;
        throw ModelError(REENTRANCY_ERROR);
    }
    variable->notifying = true;
    // Clears the flag even when a listener throws; otherwise the next notification would be
    // refused.
    struct Guard {
        Variable& variable;
        ~Guard() { variable.notifying = false; }
    } guard{*variable};

    variable->listeners = WithoutDead(variable->listeners);
    variable->blindListeners = WithoutDead(variable->blindListeners);

    if (!IsEmpty(variable->listeners)) {
        SharedList<OnChange> pass = variable->listeners;
        // Evaluated once for the whole pass, and not at all for a composite that has only blind
        // listeners.
        Value value = Evaluate(variable->data);
        for (const OnChange& listener : *pass) {
            // An owner destroyed by an earlier listener of this pass is not called.
            if (!listener.IsDead()) listener(value);
        }
    }
    // Read after the value listeners have run, so a blind listener added by one of them is called
    // in this same notification.
    if (!IsEmpty(variable->blindListeners)) {
        SharedList<BlindOnChange> pass = variable->blindListeners;
        for (const BlindOnChange& listener : *pass) {
            if (!listener.IsDead()) listener();
        }
    }
}

void Globals::AddListener(std::string_view key, OnChange listener, bool init) {
    Variable& variable = Ensure(key);
    variable.listeners = Appended(variable.listeners, listener);
    // The listener is already registered here, so it stays registered if this call throws, and a
    // Set of the same key inside it notifies it too.
    if (init) listener(Evaluate(variable.data));
}

void Globals::AddListener(std::string_view key, BlindOnChange listener, bool init) {
    Variable& variable = Ensure(key);
    variable.blindListeners = Appended(variable.blindListeners, listener);
    if (init) listener();
}

void Globals::RemoveListener(std::string_view key, const OnChange& listener) {
    Variable& variable = Ensure(key);
    // A pass already running still calls the removed listener from its snapshot unless its owner
    // is dead.
    variable.listeners = WithoutLast(variable.listeners, listener);
    DeleteIfWaiting(key);
}

void Globals::RemoveListener(std::string_view key, const BlindOnChange& listener) {
    Variable& variable = Ensure(key);
    variable.blindListeners = WithoutLast(variable.blindListeners, listener);
    DeleteIfWaiting(key);
}

} // namespace MERAK::Common::Model
