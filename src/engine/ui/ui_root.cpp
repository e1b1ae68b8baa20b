/*
 * Drives a screen through three recursive walks from the root object: one sets the boxes, one
 * draws them and one finds the button under a point. Drawing and the button search each begin with
 * a fresh layout, because they read the boxes it sets. Pointer input is turned into layout units
 * with the current scale, then the button found is held from press to release. An inactive object
 * ends a walk for everything below it; a disabled widget does so in drawing and searching, but not
 * in layout.
 */
#include "engine/ui/ui_root.h"

#include <algorithm>

#include "engine/object_tree.h"
#include "engine/ui/anchor.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_renderer.h"

namespace tavimo::engine::ui {
namespace {

// Children in drawing order: by depth, ties in tree order.
std::vector<GameObject*> DrawOrder(const GameObject& object) {
    std::vector<GameObject*> children = object.Children();
    // The sort must be stable to keep tree order among equals: depths 0, -1, 0 become -1, first 0,
    // second 0. An object without a widget counts as depth 0.
    std::stable_sort(children.begin(), children.end(), [](GameObject* a, GameObject* b) {
        Widget* wa = WidgetOf(*a);
        Widget* wb = WidgetOf(*b);
        return (wa ? wa->Depth() : 0) < (wb ? wb->Depth() : 0);
    });
    return children;
}

// The anchor runs before the label on the same object, and both before the children, so a parent's
// box is settled by the time anything below it is placed.
void LayOut(GameObject& object) {
    if (!object.ActiveSelf()) return;
    if (auto anchor = object.GetComponent<Anchor>(); anchor && anchor->Enabled()) anchor->Apply();
    if (auto label = object.GetComponent<Label>()) label->Layout();
    for (GameObject* child : object.Children())
        LayOut(*child);
}

int DepthOf(GameObject& object) {
    Widget* widget = WidgetOf(object);
    return widget != nullptr ? widget->Depth() : 0;
}

void DrawTree(GameObject& object, UiRenderer& renderer) {
    if (!object.ActiveSelf()) return;
    Widget* widget = WidgetOf(object);
    if (widget != nullptr && !widget->Enabled()) return;
    Rect world = widget != nullptr ? widget->WorldRect() : Rect{};
    bool clip = widget != nullptr && widget->ClipsChildren();
    bool turned = widget != nullptr && widget->Rotation() != 0;
    // The clip is pushed inside the rotation and popped before it. Nothing between the pushes and
    // the pops may return early, or the renderer's state would leak into the siblings drawn next.
    if (turned) renderer.PushRotation(world.Centre(), widget->Rotation());
    if (clip) renderer.PushClip(world);
    std::vector<GameObject*> children = DrawOrder(object);
    // Children with a negative depth draw behind their parent (the boxes behind a label's words).
    auto front =
        std::find_if(children.begin(), children.end(), [](GameObject* c) { return DepthOf(*c) >= 0; });
    for (auto it = children.begin(); it != front; ++it)
        DrawTree(**it, renderer);
    // With child depths -2, -1, 0 and 3, the first two are already drawn here and the other two
    // follow on top. The split works because the list is sorted.
    if (widget != nullptr) widget->Draw(renderer, world);
    for (auto it = front; it != children.end(); ++it)
        DrawTree(**it, renderer);
    if (clip) renderer.PopClip();
    if (turned) renderer.PopRotation();
}

// Walks in drawing order, remembering the last (topmost) button under the point inside every clip.
void HitTree(GameObject& object, Point world, Rect clip, Button*& hit) {
    if (!object.ActiveSelf()) return;
    Widget* widget = WidgetOf(object);
    if (widget != nullptr && !widget->Enabled()) return;
    if (widget != nullptr) {
        Rect box = widget->WorldRect();
        auto button = object.GetComponent<Button>();
        // A later hit overwrites an earlier one, which makes the last in walking order win. The
        // clip tested here comes from the ancestors; a button needs a widget on its own object,
        // since that supplies the box.
        if (button && button->Enabled() && box.Contains(world) && clip.Contains(world)) hit = button.get();
        // The clip is a by-value copy, so narrowing it reaches the descendants of this object and
        // not its siblings.
        if (widget->ClipsChildren()) clip = clip.Intersected(box);
    }
    for (GameObject* child : DrawOrder(object))
        HitTree(*child, world, clip, hit);
}

} // namespace

UiRoot* UiRoot::Find(const ObjectTree& tree) {
    for (GameObject* root : tree.Roots()) {
        if (auto found = root->GetComponent<UiRoot>()) return found.get();
    }
    return nullptr;
}

void UiRoot::SetScreenSize(int width, int height) {
    // At least one pixel each way keeps the scale above zero; both ApplyScale and ToWorld divide
    // by it.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
    ApplyScale();
}

void UiRoot::Constrain(Fit fit, float units) {
    fit_ = fit;
    fitted_ = std::max(1.0f, units);
    ApplyScale();
}

// The fitted side keeps its units and the other follows from the scale. A 720 by 1280 screen
// fitted to 1125 units of width gets scale 0.64 and a height of 1280 / 0.64 = 2000 units.
void UiRoot::ApplyScale() {
    if (fit_ == Fit::Width) {
        scale_ = screenWidth_ / fitted_;
        SetLocalRect({0, 0, fitted_, screenHeight_ / scale_});
    } else {
        scale_ = screenHeight_ / fitted_;
        SetLocalRect({0, 0, screenWidth_ / scale_, fitted_});
    }
}

void UiRoot::UpdateLayout() {
    if (Object() != nullptr) LayOut(*Object());
}

void UiRoot::Render(UiRenderer& renderer) {
    UpdateLayout();
    renderer.Clear(clear_);
    if (Object() != nullptr) DrawTree(*Object(), renderer);
}

Button* UiRoot::ButtonAt(Point world) {
    // The tree may have changed since the last frame, so the boxes are refreshed before they are
    // tested. The search starts with the root's own box as its clip, so a point outside it finds
    // nothing.
    UpdateLayout();
    Button* hit = nullptr;
    if (Object() != nullptr) HitTree(*Object(), world, WorldRect(), hit);
    return hit;
}

void UiRoot::PointerDown(Point pixels) {
    pointer_ = ToWorld(pixels);
    if (Button* button = ButtonAt(pointer_)) {
        pressed_ = button;
        // The button may be destroyed before the pointer comes up. The raw pointer cannot tell, so
        // this weak handle is checked before it is used.
        pressedAlive_ = button->Weak();
        button->Press();
    }
    // After the press has found its button: what a watcher opens does not take this press.
    pointerDown_.Fire(pixels);
}

void UiRoot::PointerUp(Point pixels) {
    pointer_ = ToWorld(pixels);
    if (pressed_ == nullptr || !IsAlive(pressedAlive_)) {
        pressed_ = nullptr;
        return;
    }
    Button* button = pressed_;
    // Cleared before the callbacks run, so that code they trigger finds no button still held.
    pressed_ = nullptr;
    button->Release();
    // A fresh search decides the click: a button that was hidden, covered or moved away since the
    // press is released but not clicked. The comparison does not dereference the pointer.
    if (ButtonAt(pointer_) != button) return;
    button->Click();
    // The click may have destroyed the button, so its object is not touched until the handle has
    // been checked again.
    if (!IsAlive(pressedAlive_)) return;
    if (auto label = button->Object()->GetComponent<Label>()) {
        if (auto link = label->LinkAt(pointer_)) label->OnLinkTapped().Fire(*link);
    }
}

void UiRoot::Tap(Point pixels) {
    PointerDown(pixels);
    PointerUp(pixels);
}

} // namespace tavimo::engine::ui
