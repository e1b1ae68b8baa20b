/*
 * Chooses a film by language and drives one player through the view's life. OnLanguage() picks and
 * opens the film, OnEnable() and OnDisable() restart and pause it, and OnFrame() watches for its
 * end. The player is shared with the texture that displays it, so changing the film inside the
 * player is enough to change the picture. clicked_ limits the closing click to one per showing.
 */
#include "views/intro_movie.h"

#include <stdexcept>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene/object_path.h"
#include "engine/ui/button.h"
#include "engine/ui/texture.h"
#include "model/globals.h"
#include "model/sheet.h"

namespace MERAK::LQ::views {
namespace {

using tavimo::engine::film::Film;

// An empty path counts as no object and is not resolved.
tavimo::engine::GameObject* At(tavimo::engine::GameObject& from, const std::string& path) {
    return path.empty() ? nullptr : tavimo::engine::ResolveObjectPath(from, path);
}

// A film that cannot be loaded becomes a warning and a null result, so Find() can go on to the
// next row.
std::shared_ptr<const Film> LoadQuietly(const std::string& name) {
    try {
        return Film::Load(name);
    } catch (const std::runtime_error& e) {
        tavimo::engine::LogWarning(std::string("IntroMovie: ") + e.what());
        return nullptr;
    }
}

} // namespace

void IntroMovie::OnBound() {
    dataProvider->AddListener<std::string>(
        "persist.settings.language",
        Common::Model::Globals::OnChangeOf<std::string>::Bind(Self<IntroMovie>(), &IntroMovie::OnLanguage),
        true);
}

std::shared_ptr<const Film> IntroMovie::Find(const std::string& language, std::string& tried) {
    for (const std::string& row : {language, std::string("en")}) {
        std::string video = Common::Model::Sheet::Dialects::IntroVideo(row);
        if (video.empty()) continue;
        std::string name = "IntroVideos/" + video;
        // Reusing the loaded film avoids a second load and returns the same pointer, which
        // OnLanguage() compares to tell whether anything changed.
        if (player_->Current() && player_->Current()->Name() == name) return player_->Current();
        if (auto found = LoadQuietly(name)) return found;
        tried += (tried.empty() ? "" : ", ") + name;
    }
    return nullptr;
}

void IntroMovie::OnLanguage(const std::string& language) {
    std::string tried;
    auto found = Find(language, tried);
    // When the choice is unchanged, including none before and none now, playback goes on
    // undisturbed. A new film clears clicked_ so that its own end clicks again.
    if (found != player_->Current()) {
        player_->Open(found); // the film loaded before goes with its last holder
        clicked_ = false;
        // A hidden view only opens the film; OnEnable() starts it later.
        if (found && IsActiveAndEnabled()) player_->Play();
    }
    if (auto* object = At(*Object(), film)) {
        if (auto texture = object->GetComponent<tavimo::engine::ui::Texture>()) texture->SetPlayer(player_);
    }
    ShowFilm(found != nullptr);
    if (!found && !saidStill_) {
        saidStill_ = true;
        tavimo::engine::Log("IntroMovie: no intro film (" +
                            (tried.empty() ? std::string("none named") : tried) +
                            "); the still image and the intro text show instead");
    }
}

void IntroMovie::ShowFilm(bool shown) {
    if (auto* object = At(*Object(), film)) object->SetActive(shown);
    if (auto* object = At(*Object(), still)) object->SetActive(!shown);
}

void IntroMovie::OnEnable() {
    clicked_ = false;
    if (!player_->Current()) return;
    player_->Rewind();
    player_->Play();
}

void IntroMovie::OnDisable() {
    player_->Pause();
}

void IntroMovie::OnFrame() {
    if (clicked_ || !player_->Ended()) return;
    // Set before the button is looked up, so a missing button is warned about once per showing and
    // not on every frame.
    clicked_ = true;
    auto* object = At(*Object(), skipButton);
    auto button = object == nullptr ? nullptr : object->GetComponent<tavimo::engine::ui::Button>();
    if (button)
        button->Click();
    else
        tavimo::engine::LogWarning("IntroMovie: the film has ended and there is no skip button at " +
                                   skipButton);
}

} // namespace MERAK::LQ::views
