#include "views/orientation_views.h"

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/ui_root.h"
#include "model/globals.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;

void Show(tavimo::engine::GameObject& from, const std::string& path, bool shown) {
    if (auto* object = tavimo::engine::ResolveObjectPath(from, path)) object->SetActive(shown);
}

} // namespace

void CameraOrientationSource::OnFrame() {
    auto* root = tavimo::engine::ui::UiRoot::Find(Object()->Tree());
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
    bool landscapeLeft = orientation == CameraOrientationSource::kLandscapeLeft;
    Show(*Object(), landscape, landscapeLeft);
    Show(*Object(), portrait, !landscapeLeft);
}

void AspectSwitch::OnBound() {
    dataProvider->AddListener<float>(
        "runtime.system.aspect",
        Globals::OnChangeOf<float>::Bind(Self<AspectSwitch>(), &AspectSwitch::OnAspect), true);
}

void AspectSwitch::OnAspect(const float& aspect) {
    Show(*Object(), Higher, aspect >= Aspect);
    Show(*Object(), Lower, aspect < Aspect);
}

} // namespace MERAK::LQ::views
