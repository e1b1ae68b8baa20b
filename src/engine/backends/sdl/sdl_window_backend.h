#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform_backend.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace tavimo::engine::ui {
class UiRenderer;
class UiRoot;
} // namespace tavimo::engine::ui

namespace tavimo::engine {

struct WindowOptions {
    std::string title = "Tavimo";
    // The window's size in screen points; 0 takes the size the learner left it at, else a phone's
    // portrait proportions.
    int width = 0;
    int height = 0;
    // SDL's software renderer even where a hardware one exists (measurements, pictures).
    bool softwareRenderer = false;
};

// The backend of the desktop app: one resizable window drawing the process's UiRoot through SDL's
// renderer (hardware where there is one). The mouse and touch are the root's pointer, the keyboard
// and SDL's text input (IME composition included) go to the focused input field, minimising or
// losing the focus pauses the loop, and closing the window quits it. A frame is drawn only when
// what it shows differs from the last one drawn; between frames the backend sleeps in SDL's event
// wait, so a still screen costs next to nothing. Main thread only; one per process.
class SdlWindowBackend : public PlatformBackend {
public:
    // The preference keys of the remembered window size.
    static constexpr const char* kWidthKey = "window.width";
    static constexpr const char* kHeightKey = "window.height";
    static constexpr int kDefaultWidth = 450;
    static constexpr int kDefaultHeight = 800;

    // Starts SDL's video; throws std::runtime_error with SDL's reason when there is no display.
    SdlWindowBackend();
    ~SdlWindowBackend() override;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    // Opens the window (the remembered size needs the device preference store open first); throws
    // std::runtime_error with SDL's reason when there is no window or renderer. Until then frames
    // neither draw nor wait.
    void Open(const WindowOptions& options);

    void PollEvents(FrameLoop& loop) override;
    void Present(FrameLoop& loop) override;
    void WaitForNextFrame(FrameLoop& loop) override;

    // A note shown at the top of the window (a missing sound device, say) for kNoticeSeconds from
    // when it is first drawn, then faded out over kNoticeFadeSeconds, so that it hides no control
    // for longer than it takes to read; empty hides it at once. Whoever must keep it reachable shows
    // it elsewhere too.
    void SetNotice(std::string text);
    static constexpr double kNoticeSeconds = 8.0;
    static constexpr double kNoticeFadeSeconds = 1.0;

    // Draws every frame, changed or not (the measure against which the change check is weighed).
    void SetAlwaysRedraw(bool always) { always_redraw_ = always; }
    // Frames actually drawn since the window opened.
    long FramesDrawn() const { return frames_drawn_; }
    // The name of SDL's renderer in use ("software", "opengl", ...).
    std::string RendererName() const;
    SDL_Window* Window() const { return window_; }
    // The drawing area in pixels (more than the points of the window on a high-DPI screen).
    void PixelSize(int& width, int& height) const;

private:
    void HandleEvent(FrameLoop& loop, const SDL_Event& event);
    void HandleKey(const SDL_Event& event);
    void UpdateTextInput();
    // Window points to renderer pixels (they differ on high-DPI screens).
    float PixelsPerPoint() const;
    void RememberSize();
    // Draws the note with the opacity it has now; false once it has faded out.
    bool DrawNotice(const ui::UiRoot& root);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<ui::UiRenderer> painter_;
    std::string notice_;
    std::chrono::steady_clock::time_point notice_since_{};
    bool notice_drawn_ = false;
    std::uint64_t last_signature_ = 0;
    bool must_redraw_ = true;
    bool always_redraw_ = false;
    bool paused_ = false;
    bool text_input_on_ = false;
    long frames_drawn_ = 0;
    std::chrono::steady_clock::time_point next_frame_{};
};

} // namespace tavimo::engine
