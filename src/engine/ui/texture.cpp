#include "engine/ui/texture.h"

#include <SDL_image.h>

#include "engine/resources.h"
#include "engine/ui/ui_renderer.h"

namespace tavimo::engine::ui {

Point Texture::ImageSize() {
    if (measured_ != image_) {
        measured_ = image_;
        size_ = {0, 0};
        if (auto path = Resources::Instance().Find(image_, {".png", ".jpg"})) {
            if (SDL_Surface* surface = IMG_Load(path->c_str())) {
                size_ = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
                SDL_FreeSurface(surface);
            }
        }
    }
    return size_;
}

void Texture::Draw(UiRenderer& renderer, const Rect& world) {
    if (!image_.empty()) renderer.DrawImage(image_, world, Faded(GetColor()));
}

} // namespace tavimo::engine::ui
