#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/fonts.h"
#include "engine/ui/geometry.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tavimo::engine::film {
class Film;
}

namespace tavimo::engine::ui {

// The one drawing path of the widgets, over SDL's renderer API: the window's hardware renderer and
// the software renderer of screenshots draw the same calls. Coordinates are root layout units,
// multiplied by `scale` into pixels here. Textures made for the renderer (glyphs, discs, images) are
// cached for its life. Main thread only.
class UiRenderer {
public:
    UiRenderer(SDL_Renderer* renderer, float scale);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    float Scale() const { return scale_; }
    SDL_Renderer* Sdl() const { return renderer_; }

    void Clear(const Color& color);
    void FillRect(const Rect& box, const Color& color);
    // A vertical gradient from `top` to `bottom`.
    void FillGradient(const Rect& box, const Color& top, const Color& bottom);
    // A box with quarter-circle corners of `radius` units, edges anti-aliased.
    void FillRoundedRect(const Rect& box, float radius, const Color& color);
    void FillDisc(Point centre, float diameter, const Color& color);
    // A soft halo fading out from the centre to `diameter`.
    void FillGlow(Point centre, float diameter, const Color& color);
    // The image `name` of the assets (".png" or ".jpg"), stretched over `box` and tinted; false when
    // it cannot be loaded (nothing is drawn).
    bool DrawImage(const std::string& name, const Rect& box, const Color& tint);
    // Frame `frame` of `film`, stretched over `box` (smoothly: films are small pictures shown large)
    // and tinted. The film's texture is kept while the film lives and updated when the frame changes.
    void DrawFilmFrame(const std::shared_ptr<const film::Film>& film, std::size_t frame, const Rect& box,
                       const Color& tint);
    // One glyph whose pen position is `x` and whose line baseline is `baseline`, at `size` units.
    void DrawGlyph(char32_t codepoint, int size, FontWeight weight, float x, float baseline,
                   const Color& color);

    // Drawing inside `box` only, until the matching PopClip; clips nest by intersection.
    void PushClip(const Rect& box);
    void PopClip();

private:
    SDL_Texture* Disc(int radius, bool glow);
    void ApplyClip();

    SDL_Renderer* renderer_;
    float scale_;
    std::vector<Rect> clips_;
    std::map<std::pair<int, bool>, SDL_Texture*> discs_;
    std::map<std::tuple<char32_t, int, FontWeight>, SDL_Texture*> glyphs_;
    std::map<std::string, SDL_Texture*> images_;
    struct FilmTexture {
        std::weak_ptr<const film::Film> film; // a film freed and another read at its address differ here
        SDL_Texture* texture = nullptr;
        std::size_t frame = 0;
    };
    std::map<const film::Film*, FilmTexture> films_;
};

} // namespace tavimo::engine::ui
