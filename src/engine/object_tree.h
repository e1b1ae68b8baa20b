#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"

namespace tavimo::engine {

// The scene's objects. Root objects belong to the current scene unless kept across scene changes.
// Main thread only.
class ObjectTree {
public:
    ObjectTree() = default;
    ObjectTree(const ObjectTree&) = delete;
    ObjectTree& operator=(const ObjectTree&) = delete;
    // Destroys every object (OnDisable/OnDestroy run).
    ~ObjectTree();

    // The process's tree, the one the app's frame loop runs.
    static ObjectTree& Instance();

    GameObject& CreateObject(std::string name);
    // The object (a root object) survives ChangeScene.
    void KeepAcrossScenes(GameObject& object);
    // Destroys every root object that is not kept, as when a new scene replaces the current one.
    void ChangeScene();

    // The first live object of that name anywhere in the tree (roots in creation order, each
    // followed by its descendants), active or not; null when there is none.
    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> Roots() const;

    // Frame steps, called by the frame loop. Each works on the components that are active and
    // enabled when the step begins; what is added during a step joins from the next step on.
    void StartAndRunFrame();
    void RunLateFrame();
    void RunAfterFrame();
    void SendPause();
    void SendQuit();
    // Releases what was destroyed during the frame.
    void Sweep();

private:
    std::vector<std::shared_ptr<Component>> ActiveComponents() const;
    std::vector<std::shared_ptr<Component>> LiveComponents() const;

    struct Root {
        std::unique_ptr<GameObject> object;
        bool kept = false;
    };
    std::vector<Root> roots_;
};

} // namespace tavimo::engine
