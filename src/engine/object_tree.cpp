/*
 * Owns the root objects and drives the component callbacks for each frame step. A step first
 * gathers its components into a list of shared pointers by walking the tree, then calls them one
 * by one through Guarded. Callbacks may therefore change the tree while the list is being worked
 * through, and state is checked again just before a call. Destroyed roots stay in memory, skipped
 * by these walks, until Sweep releases them.
 */
#include "engine/object_tree.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "engine/log.h"
#include "engine/ui/transform_x.h"

namespace tavimo::engine {
namespace {

// Walks depth first, an object's own components before its children's. A destroyed object ends the
// walk for its whole subtree, and so does an inactive one when active_only is set.
void Collect(const GameObject& object, bool active_only, std::vector<std::shared_ptr<Component>>& out) {
    if (object.IsDestroyed() || (active_only && !object.ActiveInHierarchy())) return;
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        if (active_only && !component->Enabled()) continue;
        out.push_back(component);
    }
    for (GameObject* child : object.Children())
        Collect(*child, active_only, out);
}

// One failing component must not stop the others: its failure goes to the log.
void Guarded(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        LogException(e.what());
    } catch (...) {
        LogException("unknown exception in a component");
    }
}

} // namespace

ObjectTree::~ObjectTree() {
    for (auto& root : roots_)
        root.object->Destroy();
}

ObjectTree& ObjectTree::Instance() {
    // Never destroyed: components' OnDestroy at process exit could reach services already gone.
    static ObjectTree* instance = new ObjectTree;
    return *instance;
}

GameObject& ObjectTree::CreateObject(std::string name) {
    // The object lives on the heap, so the returned reference stays valid when roots_ grows and
    // moves its entries.
    roots_.push_back(
        Root{std::unique_ptr<GameObject>(new GameObject(*this, nullptr, std::move(name))), false});
    return *roots_.back().object;
}

void ObjectTree::KeepAcrossScenes(GameObject& object) {
    // Only roots are compared, so passing a child object changes nothing.
    for (auto& root : roots_) {
        if (root.object.get() == &object) root.kept = true;
    }
}

void ObjectTree::ChangeScene() {
    // Works from a copy of the root list and looks each root up again, because callbacks run by
    // Destroy may add roots and move the entries of roots_. Roots created meanwhile are not in the
    // copy and survive.
    for (GameObject* object : Roots()) {
        auto root = std::find_if(roots_.begin(), roots_.end(), [object](const Root& candidate) {
            return candidate.object.get() == object;
        });
        if (root != roots_.end() && !root->kept) object->Destroy();
    }
}

GameObject* ObjectTree::Find(std::string_view name) const {
    for (GameObject* root : Roots()) {
        if (root->Name() == name) return root;
        if (GameObject* found = TransformX::FindChildRecursively(*root, name)) return found;
    }
    return nullptr;
}

std::vector<GameObject*> ObjectTree::Roots() const {
    std::vector<GameObject*> live;
    for (const auto& root : roots_) {
        if (!root.object->IsDestroyed()) live.push_back(root.object.get());
    }
    return live;
}

std::vector<std::shared_ptr<Component>> ObjectTree::ActiveComponents() const {
    std::vector<std::shared_ptr<Component>> components;
    for (GameObject* root : Roots())
        Collect(*root, true, components);
    // The stable sort keeps tree order among equal values: frame orders 5, 0, 5 run as 0, then the
    // first 5, then the second.
    std::stable_sort(components.begin(), components.end(),
                     [](const auto& a, const auto& b) { return a->FrameOrder() < b->FrameOrder(); });
    return components;
}

// Includes inactive and disabled components, in plain tree order without regard to FrameOrder.
std::vector<std::shared_ptr<Component>> ObjectTree::LiveComponents() const {
    std::vector<std::shared_ptr<Component>> components;
    for (GameObject* root : Roots())
        Collect(*root, false, components);
    return components;
}

void ObjectTree::StartAndRunFrame() {
    auto components = ActiveComponents();
    for (auto& component : components) {
        // Checked again here because an earlier OnStart in this pass may have disabled or
        // destroyed the component.
        if (component->started_ || !component->IsActiveAndEnabled()) continue;
        // Set before the call, so an OnStart that throws is not repeated in the next frame.
        component->started_ = true;
        Guarded([&] { component->OnStart(); });
    }
    // A second pass, so the OnStart calls of this step are all done before the first OnFrame runs.
    for (auto& component : components) {
        if (component->IsActiveAndEnabled()) Guarded([&] { component->OnFrame(); });
    }
}

void ObjectTree::RunLateFrame() {
    for (auto& component : ActiveComponents()) {
        // The list is gathered afresh and may hold components added during the frame; started_
        // holds those back until their OnStart has run.
        if (component->started_ && component->IsActiveAndEnabled())
            Guarded([&] { component->OnLateFrame(); });
    }
}

void ObjectTree::RunAfterFrame() {
    for (auto& component : ActiveComponents()) {
        if (component->started_ && component->IsActiveAndEnabled())
            Guarded([&] { component->OnAfterFrame(); });
    }
}

// Reaches components that are inactive, disabled or not yet started, unlike the frame steps. One
// destroyed by an earlier handler is skipped.
void ObjectTree::SendPause() {
    for (auto& component : LiveComponents()) {
        if (!component->IsDestroyed()) Guarded([&] { component->OnPause(); });
    }
}

void ObjectTree::SendQuit() {
    for (auto& component : LiveComponents()) {
        if (!component->IsDestroyed()) Guarded([&] { component->OnQuit(); });
    }
}

void ObjectTree::Sweep() {
    // Destroyed roots are freed here, so raw pointers to them from Find or Roots end their life at
    // this point. The remaining roots then sweep their own contents.
    std::erase_if(roots_, [](const Root& root) { return root.object->IsDestroyed(); });
    for (auto& root : roots_)
        root.object->Sweep();
}

} // namespace tavimo::engine
