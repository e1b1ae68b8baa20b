/*
 * Draws the shapes, pictures and text of the widgets through SDL, turning layout units into pixels
 * by one scale factor. A typical call skips what would be invisible, scales its box, fetches a
 * cached texture, tints it and passes it to Copy; plain areas go to FillQuad instead. Both of
 * those apply the innermost rotation, which already contains the ones around it, just as the top
 * of the clip stack is already cut by the clips below it. Cached shapes and text are white, so one
 * texture serves any colour. The textures belong to this object but the SDL renderer does not, so
 * the renderer has to outlive it.
 */
#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/film/film.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/utf8.h"

namespace tavimo::engine::ui {
namespace {

SDL_Color ToSdl(const Color& c) {
    return {c.Byte(c.r), c.Byte(c.g), c.Byte(c.b), c.Byte(c.a)};
}

// SDL multiplies each texel by these values, so a white texel comes out in exactly this colour and
// a white tint leaves an image unchanged. The setting stays on the texture, and cached textures
// are shared between calls, so each draw has to tint again before copying.
void Tint(SDL_Texture* texture, const Color& c) {
    SDL_SetTextureColorMod(texture, c.Byte(c.r), c.Byte(c.g), c.Byte(c.b));
    SDL_SetTextureAlphaMod(texture, c.Byte(c.a));
}

} // namespace

// Fills without a texture use the renderer's own blend mode, which SDL starts as none; without
// this line a translucent rectangle would overwrite what is under it.
UiRenderer::UiRenderer(SDL_Renderer* renderer, float scale) : renderer_(renderer), scale_(scale) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Must run before SDL_DestroyRenderer, which frees the textures of its renderer itself. Null
// entries among glyphs, images and runs are remembered failures and hold nothing to free.
UiRenderer::~UiRenderer() {
    for (auto& [key, texture] : discs_)
        SDL_DestroyTexture(texture);
    for (auto& [key, texture] : glyphs_) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
    }
    for (auto& [key, texture] : images_) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
    }
    for (auto& [key, entry] : films_)
        SDL_DestroyTexture(entry.texture);
    for (auto& [key, texture] : runs_) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
    }
}

// SDL_RenderClear covers the whole target and ignores the clip rectangle, so a pushed clip does
// not limit this.
void UiRenderer::Clear(const Color& color) {
    SDL_Color c = ToSdl(color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

// Passing the same colour twice lets FillQuad take its plain path. With a scale of 2, a 30 by 40
// box at (10, 20) fills 60 by 80 pixels at (20, 40).
void UiRenderer::FillRect(const Rect& box, const Color& color) {
    if (box.Empty() || color.a <= 0) return;
    SDL_Color c = ToSdl(color);
    FillQuad({box.x * scale_, box.y * scale_, box.width * scale_, box.height * scale_}, c, c);
}

// There is no early return on alpha as in FillRect, since one end may be transparent while the
// other is visible.
void UiRenderer::FillGradient(const Rect& box, const Color& top, const Color& bottom) {
    if (box.Empty()) return;
    FillQuad({box.x * scale_, box.y * scale_, box.width * scale_, box.height * scale_}, ToSdl(top),
             ToSdl(bottom));
}

void UiRenderer::FillQuad(const SDL_FRect& box, SDL_Color top, SDL_Color bottom) {
    bool plain = top.r == bottom.r && top.g == bottom.g && top.b == bottom.b && top.a == bottom.a;
    // SDL's rectangle fill can draw neither a gradient nor a slanted box, so it serves only the
    // upright, single-colour case; anything else goes on as two triangles.
    if (plain && !Turned()) {
        SDL_SetRenderDrawColor(renderer_, top.r, top.g, top.b, top.a);
        SDL_RenderFillRectF(renderer_, &box);
        return;
    }
    // Corners run clockwise from the top left, so indices 0 and 1 are the top edge and 2 and 3 the
    // bottom one. The choice of colour in the loop depends on this order.
    float xs[4] = {box.x, box.x + box.w, box.x + box.w, box.x};
    float ys[4] = {box.y, box.y, box.y + box.h, box.y + box.h};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        TurnPoint(xs[i], ys[i]);
        v[i] = {{xs[i], ys[i]}, i < 2 ? top : bottom, {0, 0}};
    }
    // The two triangles share the diagonal from corner 0 to corner 2, and SDL blends the corner
    // colours across them.
    int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, v, 4, indices, 6);
}

void UiRenderer::Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& target) {
    if (!Turned()) {
        SDL_RenderCopyF(renderer_, texture, source, &target);
        return;
    }
    // Turning a box about a distant pivot equals moving its centre and then spinning it about that
    // centre, which is what SDL does when given a null centre. For a 90 degree turn about the
    // origin, a 20 by 10 target at (0, 0) has its centre moved from (10, 5) to (-5, 10).
    float cx = target.x + target.w / 2, cy = target.y + target.h / 2;
    TurnPoint(cx, cy);
    SDL_FRect turned{cx - target.w / 2, cy - target.h / 2, target.w, target.h};
    SDL_RenderCopyExF(renderer_, texture, source, &turned, turns_.back().degrees, nullptr, SDL_FLIP_NONE);
}

void UiRenderer::TurnPoint(float& x, float& y) const {
    if (!Turned()) return;
    // Only the innermost turn is applied, because PushRotation has already folded the outer ones
    // into it.
    const Turn& t = turns_.back();
    // Kept apart until y is computed, as that still needs the old x. With y pointing down, a
    // positive angle is clockwise: at 90 degrees (1, 0) becomes (0, 1).
    float turnedX = t.cos * x - t.sin * y + t.dx;
    y = t.sin * x + t.cos * y + t.dy;
    x = turnedX;
}

// Stores the combination of this turn with the enclosing one. Angles simply add up, so 30 degrees
// inside 15 gives 45, but the offsets have to be worked out from the pivot.
void UiRenderer::PushRotation(Point pivot, float degrees) {
    Turn outer = Turned() ? turns_.back() : Turn{};
    Turn turn;
    turn.degrees = outer.degrees + degrees;
    double radians = turn.degrees * std::numbers::pi / 180;
    turn.cos = static_cast<float>(std::cos(radians));
    turn.sin = static_cast<float>(std::sin(radians));
    // The inner turn about the pivot alone, then the outer turn: the pivot's own offset goes
    // through the outer turn as well.
    double own = degrees * std::numbers::pi / 180;
    // The offset is what brings the pivot back to its place after a turn about the origin. For a
    // pivot at pixel (10, 0) and 90 degrees, the turn alone gives (0, 10), so the offset is (10,
    // -10).
    float px = pivot.x * scale_, py = pivot.y * scale_;
    float ownX = px - static_cast<float>(std::cos(own) * px - std::sin(own) * py);
    float ownY = py - static_cast<float>(std::sin(own) * px + std::cos(own) * py);
    turn.dx = outer.cos * ownX - outer.sin * ownY + outer.dx;
    turn.dy = outer.sin * ownX + outer.cos * ownY + outer.dy;
    turns_.push_back(turn);
}

// Since each entry is complete in itself, dropping the last one restores the enclosing turn. On an
// empty stack it does nothing.
void UiRenderer::PopRotation() {
    if (!turns_.empty()) turns_.pop_back();
}

// Makes a white picture of a disc or halo, with the shape in the alpha channel alone, and keeps it
// per radius and kind.
SDL_Texture* UiRenderer::Disc(int radius, bool glow) {
    // Clamped before the key is made, so larger requests share the texture of radius 1024, and the
    // size below is at least 2.
    radius = std::clamp(radius, 1, 1024);
    auto key = std::make_pair(radius, glow);
    if (auto found = discs_.find(key); found != discs_.end()) return found->second;
    int size = radius * 2;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    constexpr int kSamples = 4; // per axis, for the edge coverage
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float alpha = 0;
            if (glow) {
                // Distance from the middle of the pixel to the centre, where 1 is the rim. The
                // squared falloff makes the halo fade quickly: halfway out alpha is 0.25, stored
                // as 64.
                float d = std::hypot(x + 0.5f - radius, y + 0.5f - radius) / radius;
                alpha = d >= 1 ? 0 : (1 - d) * (1 - d);
            } else {
                int inside = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Sixteen sample points per pixel, at 0.125, 0.375, 0.625 and 0.875 along
                        // each axis. The share inside the circle becomes alpha, so an edge pixel
                        // with 8 points inside gets 0.5, stored as 128.
                        float px = x + (sx + 0.5f) / kSamples - radius;
                        float py = y + (sy + 0.5f) / kSamples - radius;
                        if (px * px + py * py <= float(radius) * radius) ++inside;
                    }
                }
                alpha = float(inside) / (kSamples * kSamples);
            }
            // Rows are stepped by pitch because SDL may pad them beyond four bytes per pixel.
            // RGBA32 fixes the byte order as red, green, blue, alpha on any machine.
            Uint8* p = pixels + y * surface->pitch + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<Uint8>(std::lround(alpha * 255));
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    discs_[key] = texture;
    return texture;
}

void UiRenderer::FillDisc(Point centre, float diameter, const Color& color) {
    if (diameter <= 0 || color.a <= 0) return;
    float radiusPx = diameter * scale_ / 2;
    // Rounded up so that the picture is shrunk and not enlarged, up to the size limit of Disc: a
    // radius of 10.3 pixels uses the texture of radius 11.
    SDL_Texture* disc = Disc(static_cast<int>(std::ceil(radiusPx)), false);
    Tint(disc, color);
    SDL_FRect r{centre.x * scale_ - radiusPx, centre.y * scale_ - radiusPx, radiusPx * 2, radiusPx * 2};
    Copy(disc, nullptr, r);
}

void UiRenderer::FillGlow(Point centre, float diameter, const Color& color) {
    if (diameter <= 0 || color.a <= 0) return;
    float radiusPx = diameter * scale_ / 2;
    // A halo has no sharp edge to lose, so beyond a radius of 256 pixels the same texture is
    // stretched, which saves building and keeping very large ones.
    SDL_Texture* glow = Disc(std::min(256, static_cast<int>(std::ceil(radiusPx))), true);
    Tint(glow, color);
    SDL_FRect r{centre.x * scale_ - radiusPx, centre.y * scale_ - radiusPx, radiusPx * 2, radiusPx * 2};
    Copy(glow, nullptr, r);
}

void UiRenderer::FillRoundedRect(const Rect& box, float radius, const Color& color) {
    if (box.Empty() || color.a <= 0) return;
    // The radius is held to half the shorter side so that opposite corners cannot overlap: a 100
    // by 20 box asked for 15 units gets 10.
    float r = std::min({radius, box.width / 2, box.height / 2}) * scale_;
    if (r < 1) {
        FillRect(box, color);
        return;
    }
    // Whole pixels, so that the corners and the bands between them neither overlap nor leave gaps.
    float x0 = std::round(box.x * scale_), y0 = std::round(box.y * scale_);
    // The far edges are rounded themselves instead of adding a rounded width, so two boxes that
    // share an edge meet on the same pixel.
    float x1 = std::round(box.Right() * scale_), y1 = std::round(box.Bottom() * scale_);
    int rp = std::max(1, static_cast<int>(std::round(r)));
    // Limited again in whole pixels, since rounding may have changed the size of the box or the
    // radius.
    rp = std::min({rp, static_cast<int>((x1 - x0) / 2), static_cast<int>((y1 - y0) / 2)});
    if (rp < 1) return;
    SDL_Texture* disc = Disc(rp, false);
    Tint(disc, color);
    float d = static_cast<float>(rp);
    // The disc texture is twice rp on each side, so its quarters are the four rounded corners.
    // Both arrays go top left, top right, bottom left, bottom right and must keep the same order.
    SDL_Rect quarter[4] = {{0, 0, rp, rp}, {rp, 0, rp, rp}, {0, rp, rp, rp}, {rp, rp, rp, rp}};
    SDL_FRect corner[4] = {{x0, y0, d, d}, {x1 - d, y0, d, d}, {x0, y1 - d, d, d}, {x1 - d, y1 - d, d, d}};
    for (int i = 0; i < 4; ++i)
        Copy(disc, &quarter[i], corner[i]);
    SDL_Color c = ToSdl(color);
    // A full-height middle and two side strips between the corners. Any overlap would show as a
    // darker patch in a translucent colour. With corners of 10, a 100 by 40 box splits into a
    // middle of 80 by 40 and two strips of 10 by 20.
    SDL_FRect bands[3] = {{x0 + d, y0, x1 - x0 - 2 * d, y1 - y0},
                          {x0, y0 + d, d, y1 - y0 - 2 * d},
                          {x1 - d, y0 + d, d, y1 - y0 - 2 * d}};
    for (const SDL_FRect& band : bands)
        FillQuad(band, c, c);
}

bool UiRenderer::DrawImage(const std::string& name, const Rect& box, const Color& tint) {
    auto found = images_.find(name);
    if (found == images_.end()) {
        SDL_Texture* texture = nullptr;
        if (auto path = Resources::Instance().Find(name, {".png", ".jpg"})) {
            texture = IMG_LoadTexture(renderer_, path->c_str());
            if (texture == nullptr) LogWarning("UI: cannot load the image " + name + ": " + IMG_GetError());
        }
        // A failure is stored as null too, so a missing or broken image is searched for once and
        // not on every frame. Only a file that was found but did not load is logged.
        found = images_.emplace(name, texture).first;
    }
    if (found->second == nullptr) return false;
    Tint(found->second, tint);
    SDL_FRect r{box.x * scale_, box.y * scale_, box.width * scale_, box.height * scale_};
    Copy(found->second, nullptr, r);
    return true;
}

void UiRenderer::DrawFilmFrame(const std::shared_ptr<const film::Film>& film, std::size_t frame,
                               const Rect& box, const Color& tint) {
    if (!film || film->Frames().empty()) return;
    // Done before the lookup, because the map is keyed by address: a new film may sit where a
    // freed one was and would otherwise be given the old texture and frame number.
    std::erase_if(films_, [](auto& entry) {
        if (!entry.second.film.expired()) return false;
        SDL_DestroyTexture(entry.second.texture);
        return true;
    });
    // A frame past the end shows the last one; the subtraction is sound because an empty film has
    // already returned.
    frame = std::min(frame, film->Frames().size() - 1);
    auto found = films_.find(film.get());
    if (found == films_.end()) {
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                                 SDL_TEXTUREACCESS_STREAMING, film->Width(), film->Height());
        if (texture == nullptr) {
            LogWarning("UI: cannot show the film " + film->Name() + ": " + SDL_GetError());
            return;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_UpdateTexture(texture, nullptr, film->Frames()[frame].rgba.data(), film->Width() * 4);
        // The entry holds the film weakly, so the cache does not keep it alive. Its frame number
        // records what was uploaded, and later draws upload again only when that number differs.
        found = films_.emplace(film.get(), FilmTexture{film, texture, frame}).first;
    } else if (found->second.frame != frame) {
        SDL_UpdateTexture(found->second.texture, nullptr, film->Frames()[frame].rgba.data(),
                          film->Width() * 4);
        found->second.frame = frame;
    }
    Tint(found->second.texture, tint);
    SDL_FRect r{box.x * scale_, box.y * scale_, box.width * scale_, box.height * scale_};
    SDL_RenderCopyF(renderer_, found->second.texture, nullptr, &r);
}

void UiRenderer::DrawGlyph(char32_t codepoint, int size, FontWeight weight, float x, float baseline,
                           const Color& color) {
    if (color.a <= 0 || codepoint == U' ' || codepoint < 0x20) return;
    // Text is rendered at its final pixel size and not stretched, so the scaled size is part of
    // the cache key: 14 units at a scale of 1.5 is 21 pixels.
    int pixelSize = std::max(1, static_cast<int>(std::lround(size * scale_)));
    auto key = std::make_tuple(codepoint, pixelSize, weight);
    auto found = glyphs_.find(key);
    // Needed on a cache hit as well, for the metrics and for the ascent used in PlaceText.
    TTF_Font* font = FontLibrary::Instance().FontFor(codepoint, pixelSize, weight);
    if (found == glyphs_.end()) {
        SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
        found = glyphs_.emplace(key, TakeSurface(surface)).first;
    }
    // A glyph that reaches left of its pen position (a combining mark, a vowel sign drawn over the
    // letter before it) comes with its bitmap starting at its left edge: move it back there.
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance);
    // Only a negative minX shifts the glyph: -3 moves it three pixels left, while 2 changes
    // nothing.
    PlaceText(found->second, font, std::round(x * scale_) + static_cast<float>(std::min(0, minX)), baseline,
              color);
}

SDL_Texture* UiRenderer::TakeSurface(SDL_Surface* surface) {
    if (surface == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    return texture;
}

void UiRenderer::PlaceText(SDL_Texture* texture, TTF_Font* font, float left, float baseline,
                           const Color& color) {
    if (texture == nullptr) return;
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    Tint(texture, color);
    // The bitmap begins at the top of the line, so its top lies one ascent above the baseline: a
    // baseline at pixel 150 with an ascent of 18 gives 132. Rounding the baseline keeps the glyphs
    // of a line level and on whole pixels.
    SDL_FRect r{left, std::round(baseline * scale_) - TTF_FontAscent(font), float(w), float(h)};
    Copy(texture, nullptr, r);
}

void UiRenderer::DrawRun(std::u32string_view run, int size, FontWeight weight, float x, float baseline,
                         const Color& color) {
    if (color.a <= 0 || run.empty()) return;
    int pixelSize = std::max(1, static_cast<int>(std::lround(size * scale_)));
    TTF_Font* font = FontLibrary::Instance().FontFor(run.front(), pixelSize, weight);
    // The key owns a copy of the characters, because the view may refer to text that is gone by
    // the next lookup.
    auto key = std::make_tuple(std::u32string(run), pixelSize, weight);
    auto found = runs_.find(key);
    if (found == runs_.end()) {
        SDL_Surface* surface = nullptr;
        // The callback fills the surface while ShapeRun is working, and the result is used right
        // after it returns. A surface still null is cached as null, and PlaceText then draws
        // nothing.
        FontLibrary::ShapeRun(font, run.front(), [&] {
            surface = TTF_RenderUTF8_Blended(font, EncodeUtf8(run).c_str(), SDL_Color{255, 255, 255, 255});
        });
        found = runs_.emplace(key, TakeSurface(surface)).first;
    }
    PlaceText(found->second, font, std::round(x * scale_), baseline, color);
}

void UiRenderer::PushClip(const Rect& box) {
    Rect upright = box;
    // SDL clips only to upright rectangles, so a turned box is replaced by the bounds of its
    // turned corners: 100 by 20 under 90 degrees becomes 20 by 100. Corners go to pixels for
    // TurnPoint and back to units, the measure in which clips are stored.
    if (Turned()) {
        float xs[4] = {box.x, box.Right(), box.Right(), box.x};
        float ys[4] = {box.y, box.y, box.Bottom(), box.Bottom()};
        float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
        for (int i = 0; i < 4; ++i) {
            float x = xs[i] * scale_, y = ys[i] * scale_;
            TurnPoint(x, y);
            left = std::min(left, x / scale_);
            right = std::max(right, x / scale_);
            top = std::min(top, y / scale_);
            bottom = std::max(bottom, y / scale_);
        }
        upright = {left, top, right - left, bottom - top};
    }
    // Storing the intersection makes the top entry the whole effective clip, so an inner box
    // cannot reveal what an outer one hides, and PopClip needs no recalculation.
    clips_.push_back(clips_.empty() ? upright : clips_.back().Intersected(upright));
    ApplyClip();
}

void UiRenderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

void UiRenderer::ApplyClip() {
    if (clips_.empty()) {
        // A null rectangle switches clipping off, which restores the full target after the last
        // PopClip.
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& c = clips_.back();
    // Converts from units only here, moving the origin down and the size up to whole pixels; a
    // negative size becomes zero and is caught below.
    SDL_Rect r{static_cast<int>(std::floor(c.x * scale_)), static_cast<int>(std::floor(c.y * scale_)),
               std::max(0, static_cast<int>(std::ceil(c.width * scale_))),
               std::max(0, static_cast<int>(std::ceil(c.height * scale_)))};
    // An empty clip would mean "no clipping" to SDL: clip to a single pixel off to the side instead.
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};
    SDL_RenderSetClipRect(renderer_, &r);
}

} // namespace tavimo::engine::ui
