/*
 * Tints a tree of widgets by playback time. Each change of the time variable reaches OnTime(),
 * which paints the colour that ColourAt() blends from the low and high pair. The subscription made
 * in OnStart() lasts until OnDestroy() removes it.
 */
#include "views/label_background.h"

#include <functional>

#include "engine/game_object.h"
#include "engine/ui/widget.h"
#include "model/globals.h"
#include "model/vars.h"
#include "views/label_utils.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::GameObject;

// Adding and removing both build their listener here, from the same object and method, so the
// removal names the binding that was added.
Globals::OnChangeOf<float> TimeListener(const std::shared_ptr<LabelBackground>& self,
                                        void (LabelBackground::*method)(const float&)) {
    return Globals::OnChangeOf<float>::Bind(self, method);
}

// Objects without a widget are passed over, but their children are still painted.
void Paint(GameObject& object, const tavimo::engine::ui::Color& colour) {
    if (tavimo::engine::ui::Widget* widget = tavimo::engine::ui::WidgetOf(object)) widget->SetColor(colour);
    for (GameObject* child : object.Children())
        Paint(*child, colour);
}

} // namespace

tavimo::engine::ui::Color LabelBackground::ColourAt(float t) const {
    // `special` swaps both ends of the blend together, so the two colour pairs never mix.
    const tavimo::engine::ui::Color& low = special ? special_lowlight : lowlight;
    const tavimo::engine::ui::Color& high = special ? special_hightlight : hightlight;
    return low.Lerp(high, LabelUtils::Lighting(t, start, end, ramp));
}

void LabelBackground::OnStart() {
    Globals::Instance().AddListener<float>(
        Common::Model::Vars::Audio::TIME,
        TimeListener(std::static_pointer_cast<LabelBackground>(shared_from_this()), &LabelBackground::OnTime),
        true);
}

void LabelBackground::OnDestroy() {
    Globals::Instance().RemoveListener<float>(
        Common::Model::Vars::Audio::TIME,
        TimeListener(std::static_pointer_cast<LabelBackground>(shared_from_this()),
                     &LabelBackground::OnTime));
}

void LabelBackground::OnTime(const float& t) {
    if (Object() != nullptr) Paint(*Object(), ColourAt(t));
}

} // namespace MERAK::LQ::views
