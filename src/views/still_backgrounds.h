#pragma once

#include "views/background_switching.h"
#include "views/crossfading_backgrounds.h"

namespace MERAK::LQ::views {

// A still-image background that follows "runtime.still_background"; each clip names an image asset.
class StillBackgrounds : public CrossFadingBackgrounds {
public:
    StillBackgrounds() : CrossFadingBackgrounds("runtime.still_background") {}

protected:
    bool Present(const std::string& asset, tavimo::engine::ui::Texture& frontTexture,
                 tavimo::engine::ui::Texture* backTexture, bool atOnce) override;
};

// Moves "runtime.still_background" through "default", "vegas", "house", "airport", "cloth", "gas",
// "govOffice", "hotel", "vegas2" every `holdTime` seconds (30 by default).
class StillBackgroundsSwitching : public BackgroundSwitching {
public:
    StillBackgroundsSwitching();
};

} // namespace MERAK::LQ::views
