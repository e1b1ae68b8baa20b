#include "views/still_backgrounds.h"

#include <algorithm>

#include "engine/frame_loop.h"
#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/texture.h"
#include "model/globals.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::ui::Texture;

const char* const kStillBackgrounds[] = {"default", "vegas",     "house", "airport", "cloth",
                                         "gas",     "govOffice", "hotel", "vegas2"};
std::size_t& SharedPosition() {
    static std::size_t position = 0;
    return position;
}

std::shared_ptr<Texture> TextureAt(tavimo::engine::GameObject& from, const std::string& path) {
    auto* object = tavimo::engine::ResolveObjectPath(from, path);
    return object == nullptr ? nullptr : object->GetComponent<Texture>();
}

float FrameTime() {
    auto* loop = tavimo::engine::FrameLoop::Active();
    return loop == nullptr ? 0 : static_cast<float>(loop->DeltaTime());
}

} // namespace

void StillBackgrounds::OnBound() {
    dataProvider->AddListener<std::string>(
        "runtime.still_background",
        Globals::OnChangeOf<std::string>::Bind(Self<StillBackgrounds>(), &StillBackgrounds::OnBackground),
        true);
}

void StillBackgrounds::OnBackground(const std::string& name) {
    if (clips.empty()) return;
    auto clip = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.first == name; });
    const std::string& image = clip == clips.end() ? clips.front().second : clip->second;
    auto shownTexture = TextureAt(*Object(), front);
    auto behind = TextureAt(*Object(), back);
    if (!shownTexture || shownTexture->Image() == image) return;
    bool atOnce = !shownOnce_ || !IsActiveAndEnabled() || !behind;
    shownOnce_ = true;
    if (behind) {
        behind->SetImage(atOnce ? image : shownTexture->Image());
        behind->SetAlpha(1);
    }
    shownTexture->SetImage(image);
    shownTexture->SetAlpha(atOnce ? 1 : 0);
    fade_ = atOnce ? -1 : 0;
}

void StillBackgrounds::OnFrame() {
    if (fade_ < 0) return;
    fade_ += FrameTime();
    float t = crossfade <= 0 ? 1 : std::min(1.0f, fade_ / crossfade);
    if (auto shownTexture = TextureAt(*Object(), front)) shownTexture->SetAlpha(t);
    if (t >= 1) fade_ = -1;
}

void StillBackgroundsSwitching::OnStart() {
    Publish();
}

void StillBackgroundsSwitching::Publish() {
    Globals::Instance().Set("runtime.still_background", std::string(kStillBackgrounds[SharedPosition()]));
}

void StillBackgroundsSwitching::OnFrame() {
    held_ += FrameTime();
    if (held_ < holdTime) return;
    held_ = 0;
    SharedPosition() = (SharedPosition() + 1) % std::size(kStillBackgrounds);
    Publish();
}

} // namespace MERAK::LQ::views
