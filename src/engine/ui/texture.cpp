/*
 * Shows a film player's current frame if there is one, and otherwise a still image looked up by
 * name. Size, drawing and description each make that choice, so they agree on what is on show.
 */
#include "engine/ui/texture.h"

#include <SDL_image.h>

#include "engine/resources.h"
#include "engine/ui/ui_renderer.h"

namespace tavimo::engine::ui {

Point Texture::ImageSize() {
    // measured_ holds the last name tried, so the file is loaded again only when the name changes.
    // A failed load is remembered too, as 0 x 0.
    if (measured_ != image_) {
        measured_ = image_;
        size_ = {0, 0};
        if (auto path = Resources::Instance().Find(image_, {".png", ".jpg"})) {
            if (SDL_Surface* surface = IMG_Load(path->c_str())) {
                size_ = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
                // IMG_Load hands the surface to its caller, and only its dimensions are needed.
                SDL_FreeSurface(surface);
            }
        }
    }
    return size_;
}

Point Texture::PictureSize() {
    if (player_ && player_->Current())
        return {static_cast<float>(player_->Current()->Width()),
                static_cast<float>(player_->Current()->Height())};
    return ImageSize();
}

void Texture::Draw(UiRenderer& renderer, const Rect& world) {
    if (player_ && player_->Current())
        renderer.DrawFilmFrame(player_->Current(), player_->FrameIndex(), world, Faded(GetColor()));
    else if (!image_.empty())
        renderer.DrawImage(image_, world, Faded(GetColor()));
}

// The frame on show is part of what the texture shows, so a window redraws while a film plays.
std::string Texture::Describe() {
    if (player_ && player_->Current())
        return "film " + player_->Current()->Name() + " frame " + std::to_string(player_->FrameIndex());
    return "texture " + image_;
}

} // namespace tavimo::engine::ui
