#pragma once

#include <memory>
#include <string>

#include "engine/film/film_player.h"
#include "views/data_listener.h"

namespace MERAK::LQ::views {

// The intro's film: for the learner's language ("persist.settings.language") the film "IntroVideos/"
// + that dialect's intro_video, else the one of the "en" row; a film that is another than the one
// loaded replaces it. The film plays on the texture `film` while the view is shown and, once it has
// played to its end, clicks the button `skipButton` (which moves the intro on). Without any film the
// object `still` (a still image with the intro's text) shows in the texture's place, and the log says
// so once. Paths are from the view's object.
class IntroMovie : public Common::Views::DataView {
public:
    std::string film;
    std::string still;
    std::string skipButton;

protected:
    void OnBound() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void OnLanguage(const std::string& language);
    // The film for `language`, else the "en" row's; `tried` gets the names of films that are not there.
    std::shared_ptr<const tavimo::engine::film::Film> Find(const std::string& language, std::string& tried);
    void ShowFilm(bool shown);

    std::shared_ptr<tavimo::engine::film::FilmPlayer> player_ =
        std::make_shared<tavimo::engine::film::FilmPlayer>();
    bool clicked_ = false; // the skip button was clicked for this showing of the film
    bool saidStill_ = false;
};

} // namespace MERAK::LQ::views
