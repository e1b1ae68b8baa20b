#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace tavimo::engine {

class ObjectTree;

// A named node of the object tree, active or not, carrying components and child objects. Objects are
// created through ObjectTree::CreateObject or AddChild and owned by their parent (or the tree);
// destroying one destroys its children and components and releases them at the end of the frame.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return name_; }
    GameObject* Parent() const { return parent_; }
    ObjectTree& Tree() const { return *tree_; }

    bool ActiveSelf() const { return active_self_; }
    // Active itself and every ancestor active, and not destroyed.
    bool ActiveInHierarchy() const;
    // Components below change their enabled state (OnEnable/OnDisable) as the hierarchy's activity
    // changes.
    void SetActive(bool active);

    GameObject& AddChild(std::string name);
    // Live children in creation order.
    std::vector<GameObject*> Children() const;
    // A descendant by path of child names ("panel/button"); the first match in creation order.
    GameObject* FindChild(std::string_view path) const;

    // Creates a component owned by this object; it is enabled and gets OnEnable at once when the
    // object is active.
    template <typename T, typename... Args> std::shared_ptr<T> AddComponent(Args&&... args) {
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        Attach(component);
        return component;
    }

    // The first live component of type T (or derived from it), or null.
    template <typename T> std::shared_ptr<T> GetComponent() const {
        for (const auto& component : components_) {
            if (component->IsDestroyed()) continue;
            if (auto typed = std::dynamic_pointer_cast<T>(component)) return typed;
        }
        return nullptr;
    }

    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    // Destroys the object, its components and its children (OnDisable for those active, then
    // OnDestroy, components before children). Safe to call from the object's own components.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }

private:
    friend class ObjectTree;
    GameObject(ObjectTree& tree, GameObject* parent, std::string name);

    void Attach(std::shared_ptr<Component> component);
    void SyncActivity();
    // Frees destroyed components and children, all the way down.
    void Sweep();

    ObjectTree* tree_;
    GameObject* parent_;
    std::string name_;
    bool active_self_ = true;
    bool destroyed_ = false;
    std::vector<std::shared_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

} // namespace tavimo::engine
