/*
 * Turns changes of the enabled flag, of the owner's state and of destruction into hook calls.
 * SyncActivity compares the wanted state with active_ and calls a hook only when they differ.
 * IsAlive lets holders of weak pointers test a component first.
 */
#include "engine/component.h"

#include "engine/game_object.h"

namespace tavimo::engine {

void Component::SetEnabled(bool enabled) {
    if (destroyed_ || enabled_ == enabled) return;
    enabled_ = enabled;
    SyncActivity();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ != nullptr && object_->ActiveInHierarchy();
}

void Component::Destroy() {
    if (destroyed_) return;
    DestroyNow();
}

void Component::SyncActivity() {
    bool should_be_active = IsActiveAndEnabled();
    if (should_be_active == active_) return;
    // Stored before the hook runs, so a SetEnabled call made inside it compares against the new
    // state.
    active_ = should_be_active;
    if (active_) {
        OnEnable();
    } else {
        OnDisable();
    }
}

void Component::DestroyNow() {
    if (active_) {
        active_ = false;
        OnDisable();
    }
    // Set before OnDestroy, so a Destroy call from that hook returns at once.
    destroyed_ = true;
    OnDestroy();
}

bool IsAlive(const std::weak_ptr<Component>& component) {
    auto locked = component.lock();
    return locked != nullptr && !locked->IsDestroyed();
}

} // namespace tavimo::engine
