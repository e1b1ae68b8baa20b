/*
 * Loads an image into a flat list of RGB pixels and measures how much of a text drawn in one
 * colour changed to others between two pictures. ReadPicture stores the pixels row by row, so the
 * pixel at x, y has index y * width + x, which RecolouredShare relies on to compare the same spot
 * in both. Colours match within a tolerance that holds for each channel separately.
 */
#include "picture_colours.h"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>
#include <SDL_image.h>

namespace tavimo::test {

Rgb ParseRgb(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return {};
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
    // Rejects digits that stop early: in "#12G456" strtoul ends at the G. "#FF8000" passes and
    // gives 255, 128, 0.
    if (end != text.c_str() + 7) return {};
    return {int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)};
}

bool Picture::Near(std::size_t index, const Rgb& colour, int tolerance) const {
    const Rgb& pixel = pixels[index];
    return std::abs(pixel.red - colour.red) <= tolerance &&
           std::abs(pixel.green - colour.green) <= tolerance &&
           std::abs(pixel.blue - colour.blue) <= tolerance;
}

long Picture::CountNear(const Rgb& colour, int tolerance) const {
    long count = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        count += Near(i, colour, tolerance) ? 1 : 0;
    return count;
}

Picture ReadPicture(const std::filesystem::path& file) {
    Picture picture;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (loaded == nullptr) return picture;
    // RGBA32 means this byte order in memory on either endianness, so the first three bytes read
    // below are red, green and blue.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    picture.pixels.reserve(std::size_t(rgba->w) * std::size_t(rgba->h));
    for (int row = 0; row < rgba->h; ++row) {
        // Rows start pitch bytes apart, which may be more than width * 4, so each row's start is
        // computed afresh.
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
        for (int column = 0; column < rgba->w; ++column, p += 4)
            picture.pixels.push_back({p[0], p[1], p[2]});
    }
    SDL_FreeSurface(rgba);
    return picture;
}

double RecolouredShare(const Picture& before, const Picture& after, const Rgb& from,
                       const std::vector<Rgb>& to) {
    // A width of 0 would also make the modulo below divide by zero.
    if (before.width != after.width || before.height != after.height || before.width == 0) return 0;
    // A glyph core's neighbour may hold a little of the background in the new colour too.
    constexpr int kBlended = 40;
    auto recoloured = [&](std::size_t i) {
        for (const Rgb& colour : to)
            if (after.Near(i, colour, kBlended)) return true;
        return false;
    };
    // The text is where the new colours are: other things drawn in `from` elsewhere do not count.
    int left = before.width, right = -1, top = before.height, bottom = -1;
    // The box starts inverted, with right and bottom at -1, so if nothing was recoloured the loops
    // after this one do not run and the share is 0.
    for (std::size_t i = 0; i < before.pixels.size(); ++i) {
        if (!before.Near(i, from, Picture::kGlyphCore) || !recoloured(i)) continue;
        const int x = int(i % std::size_t(before.width)), y = int(i / std::size_t(before.width));
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    long drawn = 0, taken = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(before.width) + std::size_t(x);
            // Text left in the old colour counts in drawn alone: 90 of 100 such pixels recoloured
            // give 0.9.
            if (!before.Near(i, from, Picture::kGlyphCore)) continue;
            ++drawn;
            taken += recoloured(i) ? 1 : 0;
        }
    }
    return drawn == 0 ? 0 : double(taken) / double(drawn);
}

} // namespace tavimo::test
