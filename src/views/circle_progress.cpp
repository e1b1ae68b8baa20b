/*
 * Two views that pass a variable's value on to the scene. One splits a progress value over two
 * sprites, the other turns a text into data keys for its object's provider parent. Each subscribes
 * in OnBound and does its work in the callback.
 */
#include "views/circle_progress.h"

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/sprite.h"
#include "views/util.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;

// A path that leads nowhere, or to an object without a sprite, is skipped, so either half of a
// ring may be absent.
void Fill(tavimo::engine::GameObject& from, const std::string& path, float amount) {
    auto* object = tavimo::engine::ResolveObjectPath(from, path);
    if (object == nullptr) return;
    if (auto sprite = object->GetComponent<tavimo::engine::ui::Sprite>()) sprite->SetFillAmount(amount);
}

} // namespace

void CircleProgress::OnBound() {
    dataProvider->AddListener<float>(
        variable, Globals::OnChangeOf<float>::Bind(Self<CircleProgress>(), &CircleProgress::OnProgress),
        true);
}

void CircleProgress::OnProgress(const float& progress) {
    Fill(*Object(), foreground, progress);
    // The two fills add up to one: progress 0.25 gives 0.25 in front and 0.75 behind.
    Fill(*Object(), background, 1 - progress);
}

void ContentProvider::OnBound() {
    Globals::Instance().AddListener<std::string>(
        dataId, Globals::OnChangeOf<std::string>::Bind(Self<ContentProvider>(), &ContentProvider::OnData),
        true);
}

void ContentProvider::OnData(const std::string& root) {
    Common::Views::Util::SetDataProviderParent(*Object(),
                                               {{"data", dataPrefix + root}, {"results", resultId}});
}

} // namespace MERAK::LQ::views
