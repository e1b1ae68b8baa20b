#pragma once

#include <string>

#include "engine/component.h"
#include "engine/ui/geometry.h"
#include "views/data_listener.h"

namespace MERAK::LQ::views {

// Sizes the texture on its object so that it covers the widget `bounds` (an object path) with
// kMargin units to spare, keeping the image's aspect: relatively wider bounds set the width to bounds
// width + margin and the height from the aspect, otherwise the height to bounds height + margin and
// the width from the aspect, both rounded. Where the texture sits is its anchor's business (centred,
// usually). It fits on "SCREEN_DIMENSIONS_CHANGED" and after any frame in which the image or the
// bounds' size changed; without an image of known size, or without bounds, it leaves the size alone.
class FitBackgroundToPanel : public Common::Views::DataView {
public:
    static constexpr float kMargin = 8;

    std::string bounds;

protected:
    void OnBound() override;
    void OnAfterFrame() override;

private:
    void OnScreenChanged();
    void Fit();

    std::string image_;
    tavimo::engine::ui::Point boundsSize_;
};

} // namespace MERAK::LQ::views
