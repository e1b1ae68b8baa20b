/*
 * Rescales a texture to cover its bounds, keeping the last measured sizes so that frames without a
 * change cost only the lookups and a comparison.
 */
#include "views/fit_background_to_panel.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/scene/object_path.h"
#include "engine/ui/texture.h"

namespace MERAK::LQ::views {

void FitBackgroundToPanel::OnAfterFrame() {
    constexpr float kMargin = 8;
    auto texture = Object()->GetComponent<tavimo::engine::ui::Texture>();
    auto* boundsObject = tavimo::engine::ResolveObjectPath(*Object(), bounds);
    auto* boundsWidget = boundsObject == nullptr ? nullptr : tavimo::engine::ui::WidgetOf(*boundsObject);
    if (!texture || boundsWidget == nullptr) return;
    tavimo::engine::ui::Point picture = texture->PictureSize();
    const auto& box = boundsWidget->LocalRect();
    tavimo::engine::ui::Point area{box.width, box.height};
    if (picture == fittedPicture_ && area == fittedBounds_) return;
    // Remembered before the check for empty sizes, so an unusable size is not tried again until
    // one of them changes.
    fittedPicture_ = picture;
    fittedBounds_ = area;
    if (picture.x <= 0 || picture.y <= 0 || area.x <= 0 || area.y <= 0) return;
    const float aspect = picture.x / picture.y;
    // A 200x100 picture has aspect 2: bounds of 300x100 (ratio 3) give 308x154, bounds of 100x100
    // (ratio 1) give 216x108.
    if (area.x / area.y > aspect)
        texture->SetSize(std::round(area.x + kMargin), std::round((area.x + kMargin) / aspect));
    else
        texture->SetSize(std::round(aspect * (area.y + kMargin)), std::round(area.y + kMargin));
}

} // namespace MERAK::LQ::views
