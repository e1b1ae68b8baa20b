#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/ui/fonts.h"
#include "engine/ui/geometry.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Color;
struct SDL_Surface;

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

    // Characters shaped together as one unit (ShapedClusters) by the face of the first, from the
    // pen position `x`, as FontLibrary::MeasureRun measures them.
    void DrawRun(std::u32string_view run, int size, FontWeight weight, float x, float baseline,
                 const Color& color);

    // Drawing inside `box` only, until the matching PopClip; clips nest by intersection. Under a
    // rotation the clip is the upright box around the turned one.
    void PushClip(const Rect& box);
    void PopClip();

    // Everything drawn until the matching PopRotation turns `degrees` clockwise about `pivot`; turns
    // nest (an inner pivot is where it would be without the outer turn).
    void PushRotation(Point pivot, float degrees);
    void PopRotation();

private:
    // The turn applied to pixel positions: (x, y) -> (cos x - sin y + dx, sin x + cos y + dy).
    struct Turn {
        float degrees = 0;
        float cos = 1;
        float sin = 0;
        float dx = 0;
        float dy = 0;
    };

    SDL_Texture* Disc(int radius, bool glow);
    void ApplyClip();
    bool Turned() const { return !turns_.empty(); }
    // A texture of the surface, which it frees; null for a null surface.
    SDL_Texture* TakeSurface(SDL_Surface* surface);
    // Text rendered by SDL_ttf, its left edge at `left` pixels and its line's baseline at `baseline`.
    void PlaceText(SDL_Texture* texture, TTF_Font* font, float left, float baseline, const Color& color);
    // A pixel position moved by the current turn.
    void TurnPoint(float& x, float& y) const;
    // Copies `source` of a texture (all of it when null) onto `target` pixels, turned.
    void Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& target);
    // A box of pixels filled with a vertical gradient (one colour when top equals bottom), turned.
    void FillQuad(const SDL_FRect& box, SDL_Color top, SDL_Color bottom);

    SDL_Renderer* renderer_;
    float scale_;
    std::vector<Rect> clips_;
    std::vector<Turn> turns_;
    std::map<std::pair<int, bool>, SDL_Texture*> discs_;
    std::map<std::tuple<char32_t, int, FontWeight>, SDL_Texture*> glyphs_;
    std::map<std::string, SDL_Texture*> images_;
    struct FilmTexture {
        std::weak_ptr<const film::Film> film; // a film freed and another read at its address differ here
        SDL_Texture* texture = nullptr;
        std::size_t frame = 0;
    };
    std::map<const film::Film*, FilmTexture> films_;
    std::map<std::tuple<std::u32string, int, FontWeight>, SDL_Texture*> runs_;
};

} // namespace tavimo::engine::ui
