/*
 * Turns GIF bytes into a film with a timeline and finds the frame for a given time. Load locates
 * and reads the asset, then hands its bytes to Read, which decodes them and lays the frames end to
 * end. FrameAt relies on the rising start times that Read builds.
 */
#include "engine/film/film.h"

#include <algorithm>
#include <stdexcept>

#include "engine/resources.h"
#include "engine/safe_file.h"

namespace tavimo::engine::film {

std::shared_ptr<const Film> Film::Read(std::span<const unsigned char> bytes, const std::string& name,
                                       const GifLimits& limits) {
    GifPictures pictures;
    try {
        pictures = DecodeGif(bytes, limits);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("film " + name + " cannot be read: " + e.what());
    }
    auto film = std::make_shared<Film>();
    film->name_ = name;
    film->width_ = pictures.width;
    film->height_ = pictures.height;
    for (auto& picture : pictures.frames) {
        Frame frame;
        frame.rgba = std::move(picture.rgba);
        // The file counts in hundredths of a second: 4 becomes 0.04 s, while 0 becomes the default
        // 0.1 s.
        frame.seconds = picture.centiseconds > 0 ? picture.centiseconds / 100.0 : kDefaultFrameSeconds;
        // Taken before the length grows, so each frame starts where the one before it ends.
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
    // Finds the first frame that starts later, then steps back one. With starts 0, 0.1 and 0.3, a
    // time of 0.1 finds the third frame and gives index 1.
    auto after = std::upper_bound(frames_.begin(), frames_.end(), seconds,
                                  [](double t, const Frame& frame) { return t < frame.startsAt; });
    if (after == frames_.begin()) return 0;
    return static_cast<std::size_t>(after - frames_.begin()) - 1;
}

} // namespace tavimo::engine::film
