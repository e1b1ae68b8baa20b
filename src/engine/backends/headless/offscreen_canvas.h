#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

struct SDL_Surface;
struct SDL_Renderer;

namespace tavimo::engine::ui {
class UiRoot;
class UiRenderer;
} // namespace tavimo::engine::ui

namespace tavimo::engine {

// A picture in memory drawn by SDL's software renderer: the screenshot path, which needs no display
// and draws exactly what the window's renderer is asked to draw. Main thread only.
class OffscreenCanvas {
public:
    // Throws std::runtime_error when SDL cannot make the surface or the renderer.
    OffscreenCanvas(int width, int height);
    ~OffscreenCanvas();
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Sizes the root to the canvas and draws it.
    void Render(ui::UiRoot& root);
    // The pixel as 0xRRGGBBAA.
    std::uint32_t Pixel(int x, int y) const;
    // Writes the picture as PNG; throws std::runtime_error naming the file when it cannot.
    void SavePng(const std::filesystem::path& path) const;

private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<ui::UiRenderer> painter_;
};

} // namespace tavimo::engine
