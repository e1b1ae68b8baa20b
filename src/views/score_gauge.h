#pragma once

#include <string>

#include "engine/ui/geometry.h"
#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The gauge of a recording's percentage score: the int `variable` (read through the data provider,
// shown at once and on every change) is written as a number into the label at `label`, the sprite at
// `foreground` fills p / 100 in `high` from `max` up, `low` below `min` and `middle` between, and the
// sprite at `background` fills the rest, 1 - p / 100 (give it the opposite fill origin so the two
// meet). The three paths are object paths from the view's object.
class AdaptiveResults : public Common::Views::DataView {
public:
    std::string variable;
    std::string label;
    std::string background;
    std::string foreground;
    int min = 30;
    int max = 80;
    tavimo::engine::ui::Color high{0.18f, 0.62f, 0.27f, 1};
    tavimo::engine::ui::Color middle{0.91f, 0.64f, 0, 1};
    tavimo::engine::ui::Color low{0.88f, 0.19f, 0.19f, 1};

    // The foreground's colour for a percentage.
    const tavimo::engine::ui::Color& ColourFor(int percent) const;

protected:
    void OnBound() override;

private:
    void OnPercent(const int& percent);
};

} // namespace MERAK::LQ::views
