#pragma once

#include <memory>
#include <string>

#include "engine/film/film_player.h"
#include "engine/ui/widget.h"

namespace tavimo::engine::ui {

// A still image of the assets ("Backgrounds/vegas" names "Backgrounds/vegas.png" or ".jpg"),
// stretched over its box and tinted by the widget's colour. An image that cannot be loaded draws
// nothing. While a film player with a film is set, the player's frame on show takes the image's place.
class Texture : public Widget {
public:
    const std::string& Image() const { return image_; }
    void SetImage(std::string name) { image_ = std::move(name); }
    const std::shared_ptr<film::FilmPlayer>& Player() const { return player_; }
    void SetPlayer(std::shared_ptr<film::FilmPlayer> player) { player_ = std::move(player); }

    // The image's size in pixels, read from its file once; 0 x 0 when it cannot be read.
    Point ImageSize();
    // The size in pixels of what the texture shows: its player's film, else its image.
    Point PictureSize();

    void Draw(UiRenderer& renderer, const Rect& world) override;
    std::string Describe() override;

private:
    std::string image_;
    std::shared_ptr<film::FilmPlayer> player_;
    std::string measured_;
    Point size_;
};

} // namespace tavimo::engine::ui
