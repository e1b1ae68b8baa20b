#include "engine/backends/sdl/sdl_window_backend.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <SDL.h>

#include "engine/backends/sdl/frame_signature.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "engine/object_tree.h"
#include "engine/preference_store.h"
#include "engine/ui/fonts.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_root.h"
#include "engine/utf8.h"

namespace tavimo::engine {
namespace {

ui::UiRoot* Root() {
    return ui::UiRoot::Find(ObjectTree::Instance());
}

// The text without its last character (a whole UTF-8 sequence).
std::string WithoutLastCharacter(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) break;
    }
    return text.substr(0, end);
}

} // namespace

SdlWindowBackend::SdlWindowBackend() {
    // Touch arrives as finger events of its own; the mouse events SDL would make of it would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The focused field shows what the input method is composing (SDL_TEXTEDITING), however long;
    // the input method's own window (candidates) sits over the field (see UpdateTextInput).
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // A screen saver may start while the learner reads; the app is not a video.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    // When no display answers, SDL falls back to a driver that draws into memory: the app would run
    // with a window nobody can see, and look hung. Such a driver serves only when it was asked for.
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current != nullptr ? current : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        const char* display = SDL_getenv("DISPLAY");
        throw std::runtime_error(
            std::string("cannot open a window: no display answers") +
            (display != nullptr && *display != '\0' ? std::string(" at DISPLAY=") + display : std::string()));
    }
}

SdlWindowBackend::~SdlWindowBackend() {
    painter_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    // SDL's video stays initialised until the process ends: quitting it unloads the X libraries, and
    // what the input method keeps in them would then look like anonymous leaks.
}

void SdlWindowBackend::Open(const WindowOptions& options) {
    PreferenceStore& preferences = PreferenceStore::Instance();
    int width = options.width, height = options.height;
    if (width <= 0 || height <= 0) {
        width = preferences.GetInt(kWidthKey, kDefaultWidth);
        height = preferences.GetInt(kHeightKey, kDefaultHeight);
        // A remembered size from a larger screen than this one's falls back to the phone's proportions.
        SDL_Rect usable{};
        if (width < 64 || height < 64 ||
            (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (width > usable.w || height > usable.h))) {
            width = kDefaultWidth;
            height = kDefaultHeight;
        }
    }
    // Hidden until its renderer exists: trying a hardware renderer may replace the window underneath
    // (another visual), and a learner would see one window flash and another open.
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 180, 320);
    if (!options.softwareRenderer) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) {
        if (!options.softwareRenderer)
            LogWarning(std::string("Window: no hardware renderer (") + SDL_GetError() +
                       "), drawing in software");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr)
        throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
    SDL_ShowWindow(window_);
    Log("Window: " + std::to_string(width) + "x" + std::to_string(height) + " points, renderer " +
        RendererName());
    must_redraw_ = true;
}

std::string SdlWindowBackend::RendererName() const {
    SDL_RendererInfo info{};
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "";
    return info.name;
}

void SdlWindowBackend::PixelSize(int& width, int& height) const {
    width = height = 0;
    if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &width, &height);
}

float SdlWindowBackend::PixelsPerPoint() const {
    int points = 0, pixels = 0, ignored = 0;
    SDL_GetWindowSize(window_, &points, &ignored);
    SDL_GetRendererOutputSize(renderer_, &pixels, &ignored);
    return points > 0 && pixels > 0 ? float(pixels) / float(points) : 1.0f;
}

void SdlWindowBackend::RememberSize() {
    if ((SDL_GetWindowFlags(window_) &
         (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0)
        return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    PreferenceStore& preferences = PreferenceStore::Instance();
    preferences.SetInt(kWidthKey, width);
    preferences.SetInt(kHeightKey, height);
}

void SdlWindowBackend::PollEvents(FrameLoop& loop) {
    if (window_ == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        HandleEvent(loop, event);
    UpdateTextInput();
}

void SdlWindowBackend::HandleEvent(FrameLoop& loop, const SDL_Event& event) {
    ui::UiRoot* root = Root();
    auto pointer = [&](float x, float y) {
        const float scale = PixelsPerPoint();
        return ui::Point{x * scale, y * scale};
    };
    switch (event.type) {
    case SDL_QUIT:
        RememberSize();
        PreferenceStore::Instance().Save();
        loop.RequestQuit();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
            if (!paused_) loop.Pause();
            paused_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_SHOWN:
            paused_ = false;
            must_redraw_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            RememberSize();
            must_redraw_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            must_redraw_ = true;
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (root != nullptr && event.button.button == SDL_BUTTON_LEFT &&
            event.button.which != SDL_TOUCH_MOUSEID)
            root->PointerDown(pointer(float(event.button.x), float(event.button.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (root != nullptr && event.button.button == SDL_BUTTON_LEFT &&
            event.button.which != SDL_TOUCH_MOUSEID)
            root->PointerUp(pointer(float(event.button.x), float(event.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (root != nullptr && (event.motion.state & SDL_BUTTON_LMASK) != 0 &&
            event.motion.which != SDL_TOUCH_MOUSEID)
            root->PointerMove(pointer(float(event.motion.x), float(event.motion.y)));
        break;
    case SDL_MOUSEWHEEL:
        if (root != nullptr && event.wheel.which != SDL_TOUCH_MOUSEID) {
            // Positive is away from the learner: towards the top. A system set to flip it (natural
            // scrolling) has already flipped the value, which is the direction the learner chose.
            root->Wheel(pointer(float(event.wheel.mouseX), float(event.wheel.mouseY)), -event.wheel.preciseY);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        if (root == nullptr) break;
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        const ui::Point at = pointer(event.tfinger.x * float(width), event.tfinger.y * float(height));
        if (event.type == SDL_FINGERDOWN)
            root->PointerDown(at);
        else if (event.type == SDL_FINGERMOTION)
            root->PointerMove(at);
        else
            root->PointerUp(at);
        break;
    }
    case SDL_TEXTINPUT:
        if (ui::InputField* field = ui::InputField::FocusedField()) field->Type(event.text.text);
        break;
    case SDL_TEXTEDITING:
        if (ui::InputField* field = ui::InputField::FocusedField()) field->SetComposition(event.edit.text);
        break;
    case SDL_TEXTEDITING_EXT:
        if (ui::InputField* field = ui::InputField::FocusedField())
            field->SetComposition(event.editExt.text != nullptr ? event.editExt.text : "");
        // The long form's text is the receiver's to free.
        SDL_free(event.editExt.text);
        break;
    case SDL_KEYDOWN:
        HandleKey(event);
        break;
    default:
        break;
    }
}

void SdlWindowBackend::HandleKey(const SDL_Event& event) {
    ui::InputField* field = ui::InputField::FocusedField();
    if (field == nullptr) return;
    switch (event.key.keysym.sym) {
    case SDLK_BACKSPACE:
        if (!field->Value().empty()) field->SetValue(WithoutLastCharacter(field->Value()));
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        field->Submit();
        break;
    case SDLK_TAB:
        field->Tab();
        break;
    default:
        break;
    }
}

// SDL's text input (and with it the IME's composition window) is on while a field has the focus,
// and the composition shows over the field.
void SdlWindowBackend::UpdateTextInput() {
    ui::InputField* field = ui::InputField::FocusedField();
    if (field == nullptr) {
        if (text_input_on_) SDL_StopTextInput();
        text_input_on_ = false;
        return;
    }
    if (!text_input_on_) SDL_StartTextInput();
    text_input_on_ = true;
    ui::UiRoot* root = Root();
    ui::Widget* widget = ui::WidgetOf(*field->Object());
    if (root == nullptr || widget == nullptr) return;
    const ui::Rect world = widget->WorldRect();
    const float points = root->Scale() / PixelsPerPoint();
    SDL_Rect box{int(world.x * points), int(world.y * points), int(world.width * points),
                 int(world.height * points)};
    SDL_SetTextInputRect(&box);
}

void SdlWindowBackend::Present(FrameLoop&) {
    ui::UiRoot* root = Root();
    if (window_ == nullptr || root == nullptr) return;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) return;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (width <= 0 || height <= 0) return;
    root->SetScreenSize(width, height);
    root->UpdateLayout();
    const std::uint64_t signature = FrameSignature(*root);
    if (!always_redraw_ && !must_redraw_ && signature == last_signature_) return;
    last_signature_ = signature;
    must_redraw_ = false;
    if (!painter_ || painter_->Scale() != root->Scale()) {
        painter_.reset();
        painter_ = std::make_unique<ui::UiRenderer>(renderer_, root->Scale());
    }
    root->Render(*painter_);
    if (!notice_.empty()) {
        // A fading note changes every frame although the screens do not.
        if (DrawNotice(*root))
            must_redraw_ = true;
        else
            notice_.clear();
    }
    SDL_RenderPresent(renderer_);
    ++frames_drawn_;
}

void SdlWindowBackend::SetNotice(std::string text) {
    notice_ = std::move(text);
    notice_drawn_ = false;
    must_redraw_ = true;
}

bool SdlWindowBackend::DrawNotice(const ui::UiRoot& root) {
    // The time to read it starts when it first shows, however long start-up took to draw.
    if (!notice_drawn_) {
        notice_drawn_ = true;
        notice_since_ = std::chrono::steady_clock::now();
    }
    const double shown =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - notice_since_).count();
    const float opacity =
        shown <= kNoticeSeconds ? 1.0f : float(1.0 - (shown - kNoticeSeconds) / kNoticeFadeSeconds);
    if (opacity <= 0) return false;
    constexpr int kSize = 40;
    constexpr float kMargin = 30;
    const float width = root.ScreenWidth() / root.Scale();
    ui::LayoutSettings settings;
    settings.maxWidth = width - 2 * kMargin;
    settings.align = ui::HorizontalAlign::Center;
    const ui::TextBlock block = ui::LayOutText(
        DecodeUtf8(notice_), settings, ui::FontLibrary::Instance().Measurer(kSize, ui::FontWeight::Regular));
    painter_->FillRect({0, 0, width, block.height + 2 * kMargin}, {0.1f, 0.1f, 0.1f, 0.85f * opacity});
    for (const ui::PlacedGlyph& glyph : block.glyphs) {
        painter_->DrawGlyph(glyph.codepoint, kSize, ui::FontWeight::Regular, kMargin + glyph.box.x,
                            kMargin + glyph.baseline, {1, 1, 1, opacity});
    }
    return true;
}

void SdlWindowBackend::WaitForNextFrame(FrameLoop& loop) {
    if (window_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / loop.TargetFrameRate()));
    // After a long frame the schedule restarts from now instead of racing to catch up.
    if (next_frame_ + period < now) next_frame_ = now;
    next_frame_ += period;
    // Sleeping in the event wait lets a click start its frame at once instead of at the next tick.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            next_frame_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (SDL_WaitEventTimeout(nullptr, int(left.count())) != 0) return;
    }
}

} // namespace tavimo::engine
