#pragma once

#include <memory>

namespace tavimo::engine {

class GameObject;

// Behaviour attached to a GameObject, which owns it. Anyone else holds a component weakly
// (std::weak_ptr from Weak(), checked with IsAlive) so that destroying the object or the component
// never leaves a dangling owner behind.
//
// Lifecycle, all on the main thread:
// - OnEnable when the component becomes active and enabled (at once when added to an active object),
//   OnDisable when it stops being so (disabled, object deactivated, or destroyed).
// - OnStart once, at the first frame step where it is active and enabled, before its first OnFrame.
// - OnFrame every frame, then OnLateFrame after every component's OnFrame, then OnAfterFrame after
//   the frame's work; only while active and enabled.
// - OnPause when the app goes to the background, OnQuit when it quits: every live component, active
//   or not.
// - OnDestroy once, when the component or its object is destroyed. The memory is released at the end
//   of the frame, so a component may destroy itself from any of its own calls.
class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // The owning object; null only once the object has been released.
    GameObject* Object() const { return object_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, not destroyed, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }

    // Destroys this component alone (OnDisable when it was active, then OnDestroy).
    void Destroy();

    std::weak_ptr<Component> Weak() { return weak_from_this(); }

    // Components with a higher order take each frame step after those with a lower one; equal orders
    // keep tree order.
    virtual int FrameOrder() const { return 0; }

protected:
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnPause() {}
    virtual void OnQuit() {}

private:
    friend class GameObject;
    friend class ObjectTree;

    // Brings the OnEnable/OnDisable state in line with IsActiveAndEnabled().
    void SyncActivity();
    void DestroyNow();

    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool destroyed_ = false;
    bool started_ = false;
    bool active_ = false; // OnEnable ran and OnDisable has not
};

// True while the component exists and has not been destroyed: the cheap test for listener owners.
bool IsAlive(const std::weak_ptr<Component>& component);

} // namespace tavimo::engine
