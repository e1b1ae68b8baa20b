/*
 * Puts still images into a front and back texture pair for cross-fading, and gives the timed
 * switching its list of names, its position and its hold time.
 */
#include "views/still_backgrounds.h"

namespace MERAK::LQ::views {
namespace {

const std::vector<std::string> kStillBackgrounds = {"default", "vegas",     "house", "airport", "cloth",
                                                    "gas",     "govOffice", "hotel", "vegas2"};
std::size_t stillPosition = 0;

} // namespace

bool StillBackgrounds::Present(const std::string& asset, tavimo::engine::ui::Texture& frontTexture,
                               tavimo::engine::ui::Texture* backTexture, bool atOnce) {
    if (frontTexture.Image() == asset) return false;
    // The back has to take the old image before the front is overwritten. With `atOnce` both get
    // the new asset, so no old image is left to fade from.
    if (backTexture != nullptr) backTexture->SetImage(atOnce ? asset : frontTexture.Image());
    frontTexture.SetImage(asset);
    return true;
}

StillBackgroundsSwitching::StillBackgroundsSwitching()
    : BackgroundSwitching("runtime.still_background", kStillBackgrounds, stillPosition, 30) {}

} // namespace MERAK::LQ::views
