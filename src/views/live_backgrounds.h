#pragma once

#include <memory>
#include <set>

#include "engine/film/film_player.h"
#include "views/background_switching.h"
#include "views/crossfading_backgrounds.h"

namespace MERAK::LQ::views {

// A film background that follows "runtime.background"; each clip names a film asset
// ("LiveBackgrounds/vegas"). Two looping players take turns: the one on the front texture plays the
// new clip while the other, on the back texture, plays the old one until the fade is over and is
// then emptied. While "persist.settings.disable_live_backgrounds" is true both players hold their
// frame (a clip opened meanwhile holds its first frame). A clip that is missing or cannot be read
// leaves the texture as it was, with a warning the first time.
class LiveBackgrounds : public CrossFadingBackgrounds {
public:
    LiveBackgrounds() : CrossFadingBackgrounds("runtime.background") {}

protected:
    void OnBound() override;
    bool Present(const std::string& asset, tavimo::engine::ui::Texture& frontTexture,
                 tavimo::engine::ui::Texture* backTexture, bool atOnce) override;
    void OnFaded() override;

private:
    void OnDisabled(const bool& disabled);
    std::shared_ptr<tavimo::engine::film::FilmPlayer> frontPlayer_ =
        std::make_shared<tavimo::engine::film::FilmPlayer>();
    std::shared_ptr<tavimo::engine::film::FilmPlayer> backPlayer_ =
        std::make_shared<tavimo::engine::film::FilmPlayer>();
    bool disabled_ = false;
    std::set<std::string> warned_;
};

// Moves "runtime.background" through "vegas", "house", "airport", "cloth", "gas", "govOffice",
// "hotel", "vegas2" every `holdTime` seconds (45 by default).
class LiveBackgroundsSwitching : public BackgroundSwitching {
public:
    LiveBackgroundsSwitching();
};

} // namespace MERAK::LQ::views
