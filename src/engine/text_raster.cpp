#include "engine/text_raster.h"

#include <stdexcept>
#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

namespace tavimo::engine {

struct FontRaster::Font {
    TTF_Font* handle = nullptr;
};

namespace {

void InitialiseFonts() {
    // Once per process; the library stays up until exit, as fonts may be opened at any time.
    static const bool initialised = TTF_Init() == 0;
    if (!initialised)
        throw std::runtime_error(std::string("the font library cannot start: ") + TTF_GetError());
}

} // namespace

std::filesystem::path FontRaster::DefaultFontFile() {
    return TAVIMO_FONT_FILE;
}

FontRaster::FontRaster(const std::filesystem::path& font, int pixel_size, bool bold) : font_(new Font) {
    InitialiseFonts();
    font_->handle = TTF_OpenFont(font.c_str(), pixel_size);
    if (font_->handle == nullptr) {
        delete font_;
        throw std::runtime_error("cannot open the font " + font.string() + ": " + TTF_GetError());
    }
    if (bold) TTF_SetFontStyle(font_->handle, TTF_STYLE_BOLD);
}

FontRaster::~FontRaster() {
    TTF_CloseFont(font_->handle);
    delete font_;
}

TextMask FontRaster::Render(std::string_view utf8) const {
    TextMask mask;
    mask.height = TTF_FontHeight(font_->handle);
    if (utf8.empty()) return mask;
    const std::string text(utf8);
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font_->handle, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (drawn == nullptr) throw std::runtime_error(std::string("cannot draw a text: ") + TTF_GetError());
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (pixels == nullptr) throw std::runtime_error(std::string("cannot draw a text: ") + SDL_GetError());
    mask.width = pixels->w;
    mask.height = pixels->h;
    mask.coverage.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    SDL_LockSurface(pixels);
    for (int y = 0; y < mask.height; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(pixels->pixels) + static_cast<std::ptrdiff_t>(y) * pixels->pitch;
        for (int x = 0; x < mask.width; ++x)
            mask.coverage[static_cast<std::size_t>(y) * mask.width + x] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(pixels);
    SDL_FreeSurface(pixels);
    return mask;
}

} // namespace tavimo::engine
