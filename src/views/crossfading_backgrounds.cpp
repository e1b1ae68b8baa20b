/*
 * Shows the clip named by a variable and blends from the previous one. OnBackground picks the
 * asset, has the subclass place it through Present and sets the starting alphas; OnFrame then
 * raises the front's alpha until it covers the back. Both end in OnFaded, and fade_ tells OnFrame
 * whether a fade is running.
 */
#include "views/crossfading_backgrounds.h"

#include <algorithm>

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "model/globals.h"

namespace MERAK::LQ::views {
namespace {

using tavimo::engine::ui::Texture;

std::shared_ptr<Texture> TextureAt(tavimo::engine::GameObject& from, const std::string& path) {
    auto* object = tavimo::engine::ResolveObjectPath(from, path);
    return object == nullptr ? nullptr : object->GetComponent<Texture>();
}

} // namespace

void CrossFadingBackgrounds::OnBound() {
    dataProvider->AddListener<std::string>(
        variable_,
        Common::Model::Globals::OnChangeOf<std::string>::Bind(Self<CrossFadingBackgrounds>(),
                                                              &CrossFadingBackgrounds::OnBackground),
        true);
}

void CrossFadingBackgrounds::OnBackground(const std::string& name) {
    if (clips.empty()) return;
    auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.first == name; });
    const std::string& asset = clip == clips.end() ? clips.front().second : clip->second;
    auto shownTexture = TextureAt(*Object(), front);
    auto behind = TextureAt(*Object(), back);
    if (!shownTexture) return;
    // Without a back texture there is nothing to fade from, so the change shows at once.
    bool atOnce = !shownOnce_ || !IsActiveAndEnabled() || !behind;
    // A refusal leaves the alphas and any running fade as they are.
    if (!Present(asset, *shownTexture, behind.get(), atOnce)) return;
    shownOnce_ = true;
    if (behind) behind->SetAlpha(1);
    // The front starts invisible over the opaque back, which now holds the old picture.
    shownTexture->SetAlpha(atOnce ? 1 : 0);
    fade_ = atOnce ? -1 : 0;
    if (atOnce) OnFaded();
}

void CrossFadingBackgrounds::OnFrame() {
    if (fade_ < 0) return;
    auto* loop = tavimo::engine::FrameLoop::Active();
    fade_ += loop == nullptr ? 0.0f : static_cast<float>(loop->DeltaTime());
    // A crossfade of zero or less completes on the next frame and avoids the division; with 0.8,
    // 0.2 seconds give an alpha of 0.25.
    float t = crossfade <= 0 ? 1 : std::min(1.0f, fade_ / crossfade);
    if (auto shownTexture = TextureAt(*Object(), front)) shownTexture->SetAlpha(t);
    if (t < 1) return;
    // Reset before the call, so OnFaded runs once per fade and may find no fade in progress.
    fade_ = -1;
    OnFaded();
}

} // namespace MERAK::LQ::views
