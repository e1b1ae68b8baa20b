/*
 * Draws a UI tree into a pixel surface that can be read back or saved. Render fits the root to the
 * canvas, lets it draw through the painter and flushes the result; Pixel and SavePng then read
 * that surface. The painter depends on the renderer and the renderer on the surface, which fixes
 * the order of creation and release.
 */
#include "engine/backends/headless/offscreen_canvas.h"

#include <stdexcept>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_root.h"

namespace tavimo::engine {

OffscreenCanvas::OffscreenCanvas(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        throw std::runtime_error("a picture must be 1 to 8192 pixels each way, not " + std::to_string(width) +
                                 "x" + std::to_string(height));
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_ == nullptr)
        throw std::runtime_error(std::string("cannot make a picture: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_ == nullptr) {
        // A throwing constructor gets no destructor call, so the surface is freed here.
        SDL_FreeSurface(surface_);
        throw std::runtime_error(std::string("cannot start the software renderer: ") + SDL_GetError());
    }
}

OffscreenCanvas::~OffscreenCanvas() {
    painter_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

void OffscreenCanvas::Render(ui::UiRoot& root) {
    root.SetScreenSize(width_, height_);
    // A painter is built for one scale, so it is kept between frames and rebuilt only when the
    // root's scale changes.
    if (!painter_ || painter_->Scale() != root.Scale()) {
        painter_.reset();
        painter_ = std::make_unique<ui::UiRenderer>(renderer_, root.Scale());
    }
    root.Render(*painter_);
    SDL_RenderPresent(renderer_);
}

std::uint32_t OffscreenCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Rows are pitch bytes apart, which may exceed width times 4. RGBA32 stores red first on
    // either byte order, so an opaque red pixel reads 0xFF0000FF.
    const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void OffscreenCanvas::SavePng(const std::filesystem::path& path) const {
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
    }
}

} // namespace tavimo::engine
