/*
 * Shows a percentage as a number and as two fills that add up to one. Binding subscribes to the
 * configured variable with an immediate first call, and OnPercent then updates whichever of the
 * three targets the scene provides.
 */
#include "views/score_gauge.h"

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;

// Gives null for a missing object as well as a missing component, which makes each part of the
// gauge optional.
template <typename T> std::shared_ptr<T> At(GameObject& from, const std::string& path) {
    GameObject* object = tavimo::engine::ResolveObjectPath(from, path);
    return object == nullptr ? nullptr : object->GetComponent<T>();
}

} // namespace

// With the defaults, 80 is high, 79 and 30 are middle, and 29 is low.
const tavimo::engine::ui::Color& AdaptiveResults::ColourFor(int percent) const {
    if (percent >= max) return high;
    if (percent < min) return low;
    return middle;
}

void AdaptiveResults::OnBound() {
    dataProvider->AddListener<int>(
        variable, Globals::OnChangeOf<int>::Bind(Self<AdaptiveResults>(), &AdaptiveResults::OnPercent), true);
}

void AdaptiveResults::OnPercent(const int& percent) {
    // A value of 75 fills 0.75 of the foreground and 0.25 of the background.
    const float fraction = static_cast<float>(percent) / 100.0f;
    if (auto text = At<tavimo::engine::ui::Label>(*Object(), label)) text->SetText(std::to_string(percent));
    if (auto front = At<tavimo::engine::ui::Sprite>(*Object(), foreground)) {
        front->SetColor(ColourFor(percent));
        front->SetFillAmount(fraction);
    }
    if (auto back = At<tavimo::engine::ui::Sprite>(*Object(), background)) back->SetFillAmount(1 - fraction);
}

} // namespace MERAK::LQ::views
