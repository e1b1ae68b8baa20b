#pragma once

#include <string>

#include "engine/component.h"
#include "engine/ui/geometry.h"

namespace MERAK::LQ::views {

// Sizes the texture on its object to cover the widget `bounds` (a path from this object, ".." by
// default) with 8 units to spare, in the shape of what the texture shows (its film's frames, else its
// image): as wide as the bounds plus 8 when the bounds are relatively wider than the texture, else
// as high as the bounds plus 8, the other side following the texture's aspect, both rounded. An
// anchor on the object's centre keeps it centred. Runs after every frame in which the texture's
// picture or the bounds changed size, which a change of the screen's size is among.
class FitBackgroundToPanel : public tavimo::engine::Component {
public:
    std::string bounds = "..";

protected:
    void OnAfterFrame() override;

private:
    tavimo::engine::ui::Point fittedPicture_;
    tavimo::engine::ui::Point fittedBounds_;
};

} // namespace MERAK::LQ::views
