/*
 * Keeps a tree of named nodes and passes activity changes and destruction down through it. Removal
 * takes two steps: Destroy notifies and marks, and a later Sweep frees what is marked, so a
 * pointer to a destroyed object holds until then. In between, Children and FindChild pass over
 * marked nodes.
 */
#include "engine/game_object.h"

#include <algorithm>

namespace tavimo::engine {

GameObject::GameObject(ObjectTree& tree, GameObject* parent, std::string name)
    : tree_(&tree), parent_(parent), name_(std::move(name)) {}

// Components are shared and may outlive the object, so their link back is cleared.
GameObject::~GameObject() {
    for (auto& component : components_)
        component->object_ = nullptr;
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* object = this; object != nullptr; object = object->parent_) {
        if (!object->active_self_ || object->destroyed_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (destroyed_ || active_self_ == active) return;
    active_self_ = active;
    SyncActivity();
}

void GameObject::SyncActivity() {
    // Copies: an OnEnable/OnDisable may add components or children.
    auto components = components_;
    for (auto& component : components)
        component->SyncActivity();
    for (GameObject* child : Children())
        child->SyncActivity();
}

GameObject& GameObject::AddChild(std::string name) {
    children_.push_back(std::unique_ptr<GameObject>(new GameObject(*tree_, this, std::move(name))));
    return *children_.back();
}

std::vector<GameObject*> GameObject::Children() const {
    std::vector<GameObject*> live;
    for (const auto& child : children_) {
        if (!child->destroyed_) live.push_back(child.get());
    }
    return live;
}

// Tries every child whose name matches, not just the first: with two children "a" of which only
// the second holds "b", "a/b" is still found.
GameObject* GameObject::FindChild(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (const auto& child : children_) {
        if (child->destroyed_ || child->name_ != first) continue;
        if (slash == std::string_view::npos) return child.get();
        if (GameObject* found = child->FindChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// The component is linked and stored before its first SyncActivity, so whatever that sets off
// already finds it in place.
void GameObject::Attach(std::shared_ptr<Component> component) {
    component->object_ = this;
    components_.push_back(component);
    component->SyncActivity();
}

void GameObject::Destroy() {
    if (destroyed_) return;
    auto components = components_;
    for (auto& component : components)
        component->Destroy();
    for (GameObject* child : Children())
        child->Destroy();
    // Marked last, so components and children are torn down before ActiveInHierarchy turns false
    // on this account.
    destroyed_ = true;
}

void GameObject::Sweep() {
    std::erase_if(components_, [](const auto& component) {
        if (!component->IsDestroyed()) return false;
        component->object_ = nullptr;
        return true;
    });
    // Erasing a child frees its whole subtree, so only the survivors need their own Sweep.
    std::erase_if(children_, [](const auto& child) { return child->destroyed_; });
    for (auto& child : children_)
        child->Sweep();
}

} // namespace tavimo::engine
