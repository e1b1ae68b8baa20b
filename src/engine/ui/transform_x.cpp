/*
 * Searches an object's descendants by name and resets a widget's placement.
 */
#include "engine/ui/transform_x.h"

#include "engine/ui/widget.h"

namespace tavimo::engine {

GameObject* TransformX::FindChildRecursively(const GameObject& object, std::string_view name) {
    for (GameObject* child : object.Children()) {
        // A child is tested before its subtree, and that subtree is searched before the next
        // sibling.
        if (child->Name() == name) return child;
        if (GameObject* found = FindChildRecursively(*child, name)) return found;
    }
    return nullptr;
}

void TransformX::Reset(GameObject& object) {
    ui::Widget* widget = ui::WidgetOf(object);
    if (widget == nullptr) return;
    widget->SetPosition(0, 0);
    widget->SetRotation(0);
    widget->SetOffset({0, 0});
}

} // namespace tavimo::engine
