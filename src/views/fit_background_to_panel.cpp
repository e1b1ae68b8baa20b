#include "views/fit_background_to_panel.h"

#include <cmath>

#include "app/events.h"
#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/texture.h"
#include "model/dispatcher.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;
using tavimo::engine::ui::Point;
using tavimo::engine::ui::Texture;
using tavimo::engine::ui::Widget;

Widget* BoundsOf(tavimo::engine::GameObject& from, const std::string& path) {
    auto* object = tavimo::engine::ResolveObjectPath(from, path);
    return object == nullptr ? nullptr : tavimo::engine::ui::WidgetOf(*object);
}

} // namespace

void FitBackgroundToPanel::OnBound() {
    Common::Model::Dispatcher::Instance().AddListener(
        Events::SCREEN_DIMENSIONS_CHANGED,
        Globals::BlindOnChange::Bind(Self<FitBackgroundToPanel>(), &FitBackgroundToPanel::OnScreenChanged));
    Fit();
}

void FitBackgroundToPanel::OnScreenChanged() {
    Fit();
}

void FitBackgroundToPanel::OnAfterFrame() {
    auto texture = Object()->GetComponent<Texture>();
    Widget* boundsWidget = BoundsOf(*Object(), bounds);
    if (!texture || boundsWidget == nullptr) return;
    Point size{boundsWidget->Width(), boundsWidget->Height()};
    if (texture->Image() == image_ && size == boundsSize_) return;
    Fit();
}

void FitBackgroundToPanel::Fit() {
    auto texture = Object()->GetComponent<Texture>();
    Widget* boundsWidget = BoundsOf(*Object(), bounds);
    if (!texture || boundsWidget == nullptr) return;
    image_ = texture->Image();
    boundsSize_ = {boundsWidget->Width(), boundsWidget->Height()};
    Point image = texture->ImageSize();
    if (image.x <= 0 || image.y <= 0 || boundsSize_.y <= 0) return;
    float imageAspect = image.x / image.y;
    float width = 0, height = 0;
    if (boundsSize_.x / boundsSize_.y > imageAspect) {
        width = boundsSize_.x + kMargin;
        height = width / imageAspect;
    } else {
        height = boundsSize_.y + kMargin;
        width = imageAspect * height;
    }
    texture->SetSize(std::round(width), std::round(height));
}

} // namespace MERAK::LQ::views
