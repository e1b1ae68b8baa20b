#include "engine/film/film.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/resources.h"
#include "engine/safe_file.h"

namespace tavimo::engine::film {
namespace {

struct AnimationDeleter {
    void operator()(IMG_Animation* animation) const { IMG_FreeAnimation(animation); }
};

std::vector<std::uint8_t> RgbaPixels(SDL_Surface* frame, const std::string& name) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr) throw std::runtime_error("film " + name + ": " + SDL_GetError());
    std::vector<std::uint8_t> pixels(std::size_t(rgba->w) * std::size_t(rgba->h) * 4u);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * rgba->w * 4u,
                    static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch,
                    std::size_t(rgba->w) * 4u);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return pixels;
}

} // namespace

std::shared_ptr<const Film> Film::Read(std::span<const unsigned char> bytes, const std::string& name,
                                       const GifLimits& limits) {
    GifLayout layout;
    try {
        layout = ReadGifLayout(bytes, limits);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("film " + name + " cannot be read: " + e.what());
    }
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<IMG_Animation, AnimationDeleter> animation(IMG_LoadAnimationTyped_RW(source, 1, "GIF"));
    if (!animation) throw std::runtime_error("film " + name + " cannot be decoded: " + IMG_GetError());
    if (animation->count < 1 || animation->count > layout.frames || animation->w != layout.width ||
        animation->h != layout.height)
        throw std::runtime_error("film " + name + " cannot be decoded: its frames do not match its layout");
    auto film = std::make_shared<Film>();
    film->name_ = name;
    film->width_ = layout.width;
    film->height_ = layout.height;
    for (int i = 0; i < animation->count; ++i) {
        Frame frame;
        frame.rgba = RgbaPixels(animation->frames[i], name);
        int delay = animation->delays == nullptr ? 0 : animation->delays[i];
        frame.seconds = delay > 0 ? delay / 1000.0 : kDefaultFrameSeconds;
        frame.startsAt = film->length_;
        film->length_ += frame.seconds;
        film->frames_.push_back(std::move(frame));
    }
    return film;
}

std::shared_ptr<const Film> Film::Load(std::string_view name, const GifLimits& limits) {
    auto path = Resources::Instance().Find(name, {".gif"});
    if (!path) return nullptr;
    std::string error;
    auto bytes = ReadWholeFile(*path, limits.maxBytes, &error);
    if (!bytes) throw std::runtime_error("film " + std::string(name) + " cannot be read: " + error);
    return Read({reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()}, std::string(name),
                limits);
}

std::size_t Film::FrameAt(double seconds) const {
    auto after = std::upper_bound(frames_.begin(), frames_.end(), seconds,
                                  [](double t, const Frame& frame) { return t < frame.startsAt; });
    if (after == frames_.begin()) return 0;
    return static_cast<std::size_t>(after - frames_.begin()) - 1;
}

} // namespace tavimo::engine::film
