/*
 * Plays looping films as a cross-fading background and supplies the list of clips to switch
 * between. Present loads a film, gives it to the front player and, for a fade, moves the old one
 * to the back player, which OnFaded empties. The disabled_ flag decides whether newly opened clips
 * start playing.
 */
#include "views/live_backgrounds.h"

#include <stdexcept>

#include "engine/log.h"
#include "model/globals.h"

namespace MERAK::LQ::views {
namespace {

using tavimo::engine::film::Film;

const std::vector<std::string> kLiveBackgrounds = {"vegas", "house",     "airport", "cloth",
                                                   "gas",   "govOffice", "hotel",   "vegas2"};
// One variable for the whole process, not one per view.
std::size_t livePosition = 0;

} // namespace

void LiveBackgrounds::OnBound() {
    // Added before the base class binds, so that disabled_ is already set should binding present a
    // clip.
    dataProvider->AddListener<bool>(
        "persist.settings.disable_live_backgrounds",
        Common::Model::Globals::OnChangeOf<bool>::Bind(Self<LiveBackgrounds>(), &LiveBackgrounds::OnDisabled),
        true);
    CrossFadingBackgrounds::OnBound();
}

void LiveBackgrounds::OnDisabled(const bool& disabled) {
    disabled_ = disabled;
    for (auto* player : {frontPlayer_.get(), backPlayer_.get()}) {
        // A player with no film open is passed over.
        if (!player->Current()) continue;
        if (disabled)
            player->Pause();
        else
            player->Play();
    }
}

bool LiveBackgrounds::Present(const std::string& asset, tavimo::engine::ui::Texture& frontTexture,
                              tavimo::engine::ui::Texture* backTexture, bool atOnce) {
    if (frontPlayer_->Current() && frontPlayer_->Current()->Name() == asset) return false;
    std::shared_ptr<const Film> film;
    try {
        // Loading comes before any change to the players, so a failure leaves the current clip
        // untouched. A null result is thrown to share the warning path below.
        film = Film::Load(asset);
        if (!film) throw std::runtime_error("there is no film " + asset);
    } catch (const std::runtime_error& e) {
        if (warned_.insert(asset).second)
            tavimo::engine::LogWarning(std::string("LiveBackgrounds: ") + e.what());
        return false;
    }
    if (atOnce)
        backPlayer_->Open(nullptr);
    else
        std::swap(frontPlayer_, backPlayer_); // the old clip plays on behind while the new one fades in
    frontPlayer_->Open(std::move(film));
    frontPlayer_->SetLooping(true);
    if (!disabled_) frontPlayer_->Play();
    // Set again on every change, since the swap alters which player is in front. With A showing
    // and B requested, A ends up behind and B opens in the other player.
    frontTexture.SetPlayer(frontPlayer_);
    if (backTexture != nullptr) backTexture->SetPlayer(backPlayer_);
    return true;
}

void LiveBackgrounds::OnFaded() {
    backPlayer_->Open(nullptr);
}

LiveBackgroundsSwitching::LiveBackgroundsSwitching()
    : BackgroundSwitching("runtime.background", kLiveBackgrounds, livePosition, 45) {}

} // namespace MERAK::LQ::views
