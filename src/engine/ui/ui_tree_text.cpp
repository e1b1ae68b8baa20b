/*
 * Describes the shown part of an object tree as indented text and finds shown objects by path or
 * name. Both jobs walk depth first in tree order and drop the whole branch below an inactive
 * object.
 */
#include "engine/ui/ui_tree_text.h"

#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {
namespace {

void Describe(const GameObject& object, int depth, std::string& out) {
    if (!object.ActiveSelf()) return;
    Widget* widget = WidgetOf(object);
    // Testing the widget's own alpha is enough within the walk: an ancestor at 0 has already ended
    // it before its children were reached.
    if (widget != nullptr && (!widget->Enabled() || widget->Alpha() <= 0)) return;
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += object.Name();
    if (widget != nullptr) out += " [" + widget->Describe() + "]";
    if (auto button = object.GetComponent<Button>(); button && button->Enabled()) {
        out += button->Pressed() ? " [button, pressed]" : " [button]";
    }
    if (auto input = object.GetComponent<InputField>())
        out += input->Focused() ? " [input, focused]" : " [input]";
    out += "\n";
    for (const GameObject* child : object.Children())
        Describe(*child, depth + 1, out);
}

// Depth first means that a match deep inside the first child wins over a direct child that comes
// later. The starting object itself is not compared.
GameObject* FindByName(const GameObject& object, const std::string& name) {
    for (GameObject* child : object.Children()) {
        if (!child->ActiveSelf()) continue;
        if (child->Name() == name) return child;
        if (GameObject* found = FindByName(*child, name)) return found;
    }
    return nullptr;
}

} // namespace

std::string ShownTreeText(const GameObject& object) {
    std::string out;
    Describe(object, 0, out);
    return out;
}

GameObject* FindShown(const GameObject& object, const std::string& path) {
    // A path match that is not active does not end the search; the same text is then tried as a
    // plain name.
    if (GameObject* direct = object.FindChild(path); direct != nullptr && direct->ActiveInHierarchy())
        return direct;
    GameObject* found = FindByName(object, path);
    // The name search checks activity below the starting object; this also catches an inactive
    // ancestor above it.
    return found != nullptr && found->ActiveInHierarchy() ? found : nullptr;
}

} // namespace tavimo::engine::ui
