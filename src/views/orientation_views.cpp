/*
 * Turns the measured screen size into two global variables and lets the other views react to them.
 * CameraOrientationSource writes "runtime.system.orientation" and "runtime.system.aspect"; the
 * switches listen and show objects, swap anchor edges or refit the root. Two of them split the
 * work over the frame: OrientationResetUI constrains the root at once but lays it out in its
 * after-frame step, and OrientationPanelSwitch only notes the new aspect and sizes its widget in
 * its late-frame step.
 */
#include "views/orientation_views.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene/object_path.h"
#include "engine/ui/ui_root.h"
#include "model/globals.h"
#include "views/util.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::ui::Anchor;
using tavimo::engine::ui::UiRoot;

// A path that finds no object is skipped, so the other half of a switch still takes effect.
void Show(tavimo::engine::GameObject& from, const std::string& path, bool shown) {
    if (auto* object = tavimo::engine::ResolveObjectPath(from, path)) object->SetActive(shown);
}

// Reuses the Anchor already on the object, so repeated switches do not pile up components.
std::shared_ptr<Anchor> AnchorOn(tavimo::engine::GameObject& object) {
    auto anchor = object.GetComponent<Anchor>();
    return anchor ? anchor : object.AddComponent<Anchor>();
}

// May be null; callers check before using the root.
std::shared_ptr<UiRoot> RootAbove(const tavimo::engine::GameObject& object) {
    return Common::Views::Util::GetDataProvider<UiRoot>(object);
}

} // namespace

void CameraOrientationSource::OnFrame() {
    auto* root = tavimo::engine::ui::UiRoot::Find(Object()->Tree());
    // The stored size starts at 0 x 0, so the first real measurement always counts as a change.
    // For example 1920 x 1080 gives orientation 3 and aspect 1.78, and 1080 x 1920 gives 1 and
    // 0.5625; a square window counts as landscape.
    if (root == nullptr || (root->ScreenWidth() == width_ && root->ScreenHeight() == height_)) return;
    width_ = root->ScreenWidth();
    height_ = root->ScreenHeight();
    Globals::Instance().Set("runtime.system.orientation", width_ < height_ ? kPortrait : kLandscapeLeft);
    Globals::Instance().Set("runtime.system.aspect",
                            static_cast<float>(width_) / static_cast<float>(height_));
}

void OrientationSwitch::OnBound() {
    dataProvider->AddListener<std::int32_t>(
        "runtime.system.orientation",
        Globals::OnChangeOf<std::int32_t>::Bind(Self<OrientationSwitch>(), &OrientationSwitch::OnOrientation),
        true);
}

void OrientationSwitch::OnOrientation(const std::int32_t& orientation) {
    // Everything but landscape-left shows the portrait object, including the 0 that stands for an
    // unknown orientation.
    bool landscapeLeft = orientation == CameraOrientationSource::kLandscapeLeft;
    Show(*Object(), landscape, landscapeLeft);
    Show(*Object(), portrait, !landscapeLeft);
}

void AspectSwitch::OnBound() {
    dataProvider->AddListener<float>(
        "runtime.system.aspect",
        Globals::OnChangeOf<float>::Bind(Self<AspectSwitch>(), &AspectSwitch::OnAspect), true);
}

// The two tests are opposites, so one object replaces the other; at exactly `Aspect` it is
// `Higher` that shows.
void AspectSwitch::OnAspect(const float& aspect) {
    Show(*Object(), Higher, aspect >= Aspect);
    Show(*Object(), Lower, aspect < Aspect);
}

void OrientationWidgetSwitch::OnBound() {
    // Only warns: the listener is added all the same, and Apply looks for the widget again each
    // time.
    if (tavimo::engine::ui::WidgetOf(*Object()) == nullptr) {
        tavimo::engine::LogWarning("OrientationWidgetSwitch: " + Object()->Name() + " has no widget");
    }
    dataProvider->AddListener<std::int32_t>(
        "runtime.system.orientation",
        Globals::OnChangeOf<std::int32_t>::Bind(Self<OrientationWidgetSwitch>(),
                                                &OrientationWidgetSwitch::OnOrientation),
        true);
}

// Can run before an orientation has arrived; orientation_ is then 0, which selects no set, and
// Apply changes nothing.
void OrientationWidgetSwitch::OnEnable() {
    Apply();
}

void OrientationWidgetSwitch::OnOrientation(const std::int32_t& orientation) {
    orientation_ = orientation;
    Apply();
}

void OrientationWidgetSwitch::Apply() {
    if (Object() == nullptr || tavimo::engine::ui::WidgetOf(*Object()) == nullptr) return;
    const AnchorSet* set = nullptr;
    if (orientation_ == CameraOrientationSource::kPortrait) set = &portrait;
    if (orientation_ == CameraOrientationSource::kLandscapeLeft) set = &landscape;
    // Leaves before AnchorOn, so an empty set does not add an Anchor either.
    if (set == nullptr || !set->Any()) return;
    auto anchor = AnchorOn(*Object());
    // All four edges are copied, unset ones too: a set with only left and top clears the right and
    // bottom of the previous set. The centre anchors are cleared as well, since a set describes
    // edges alone.
    anchor->left = set->left;
    anchor->right = set->right;
    anchor->top = set->top;
    anchor->bottom = set->bottom;
    anchor->centerX.reset();
    anchor->centerY.reset();
    anchor->Apply();
}

void OrientationResetUI::OnBound() {
    dataProvider->AddListener<std::int32_t>(
        "runtime.system.orientation",
        Globals::OnChangeOf<std::int32_t>::Bind(Self<OrientationResetUI>(),
                                                &OrientationResetUI::OnOrientation),
        true);
    dataProvider->AddListener<float>(
        "runtime.system.aspect",
        Globals::OnChangeOf<float>::Bind(Self<OrientationResetUI>(), &OrientationResetUI::OnAspect), true);
}

void OrientationResetUI::OnOrientation(const std::int32_t& orientation) {
    orientation_ = orientation;
    Reset();
}

void OrientationResetUI::OnAspect(const float& aspect) {
    aspect_ = aspect;
    Reset();
}

void OrientationResetUI::Reset() {
    auto root = RootAbove(*Object());
    // Before the first frame has measured the screen the orientation is unknown (0): keep the root.
    if (!root || orientation_ == 0) return;
    // aspect_ * landscapeHeight is the width in units that fitting by height would give. With
    // portraitWidth 1000 and landscapeHeight 2000, a window of aspect 0.6 would be 1200 wide,
    // enough for the design, so it fits by height; at aspect 0.45 it would be only 900, so it fits
    // by width.
    bool portrait =
        orientation_ == CameraOrientationSource::kPortrait && aspect_ * landscapeHeight < portraitWidth;
    if (portrait)
        root->Constrain(UiRoot::Fit::Width, portraitWidth);
    else
        root->Constrain(UiRoot::Fit::Height, landscapeHeight);
    // Orientation and aspect arrive as separate changes and each calls Reset; the flag merges them
    // into one layout.
    relayout_ = true;
}

void OrientationResetUI::OnAfterFrame() {
    if (!relayout_) return;
    // Cleared before the layout runs, so a Reset caused by that layout is kept for the next
    // after-frame step.
    relayout_ = false;
    if (auto root = RootAbove(*Object())) root->UpdateLayout();
}

void OrientationPanelSwitch::OnBound() {
    dataProvider->AddListener<float>(
        "runtime.system.aspect",
        Globals::OnChangeOf<float>::Bind(Self<OrientationPanelSwitch>(), &OrientationPanelSwitch::OnAspect),
        true);
}

void OrientationPanelSwitch::OnAspect(const float& aspect) {
    aspect_ = aspect;
    dirty_ = true;
}

void OrientationPanelSwitch::OnLateFrame() {
    if (!dirty_) return;
    auto root = RootAbove(*Object());
    auto* widget = tavimo::engine::ui::WidgetOf(*Object());
    // dirty_ stays set while the root, the widget or a positive aspect is lacking, so the work is
    // tried again on the next frame.
    if (!root || widget == nullptr || aspect_ <= 0) return;
    dirty_ = false;
    auto anchor = AnchorOn(*Object());
    float height = root->Height();
    std::optional<tavimo::engine::ui::Point> region;
    // With the default limit of 2, root height 1000 and aspect 2.5, the region is 2000 x 1000 in a
    // root 2500 wide.
    if (aspect_ > MaxLandscapeAspect) {
        region = tavimo::engine::ui::Point{MaxLandscapeAspect * height, height};
    } else if (aspect_ < MinPortraitAspect && MinPortraitAspect > 0) {
        // With the default limit of 0.5, root height 1000 and aspect 0.4, the region is 400 x 800.
        // The test for a positive limit guards the division, and a limit of 0 turns this case off.
        region = tavimo::engine::ui::Point{height * aspect_, height * aspect_ / MinPortraitAspect};
    }
    if (region) {
        // Edges and centre are alternatives: each branch clears what the other sets, or a window
        // resized across a limit would keep both. Anchor::Apply is not called here because this
        // step runs ahead of the root's own layout.
        anchor->left.reset();
        anchor->right.reset();
        anchor->top.reset();
        anchor->bottom.reset();
        anchor->centerX = Anchor::Edge{0.5f, 0};
        anchor->centerY = Anchor::Edge{0.5f, 0};
        widget->SetSize(region->x, region->y);
    } else {
        anchor->left = Anchor::Edge{0, 0};
        anchor->right = Anchor::Edge{1, 0};
        anchor->top = Anchor::Edge{0, 0};
        anchor->bottom = Anchor::Edge{1, 0};
        anchor->centerX.reset();
        anchor->centerY.reset();
    }
}

} // namespace MERAK::LQ::views
