// The window backend's handling of what SDL reports, in this process on a virtual display: touch
// presses and taps the toolkit's buttons, an input method's composition shows in the focused field
// until it is committed, and minimising or leaving the window pauses the app once.
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/backends/sdl/sdl_window_backend.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_root.h"
#include "support/test_folders.h"
#include "virtual_display.h"

namespace tavimo::engine {
namespace {

class PauseCounter : public Component {
public:
    int pauses = 0;

protected:
    void OnPause() override { ++pauses; }
};

// SDL's video connects to one display for the life of the process, so the suite shares one display
// and one window.
class SdlWindowInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string missing;
        if (!test::VirtualDisplay::ToolsPresent(missing)) return;
        display_ = new test::VirtualDisplay();
        if (!display_->Started()) return;
        setenv("DISPLAY", display_->Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        assets_ = new test::TempFolder();
        ui::RegisterUiComponents();
        Resources::Instance().SetRoot(assets_->path());
        std::filesystem::create_directories(*assets_ / "scenes");
        test::WriteFile(
            *assets_ / "scenes/screen.json",
            R"({"name": "Screen", "components": [{"type": "Widget", "size": [1125, 2000]}], "children": [
            {"name": "Record", "components": [{"type": "Sprite", "rect": [0, 0, 1125, 1000]}, {"type": "Button"}]},
            {"name": "Field", "components": [{"type": "Label", "rect": [0, 1200, 1125, 200]}, {"type": "InputField"}]}]})");
        GameObject& ui = ObjectTree::Instance().CreateObject("ui");
        ui.AddComponent<ui::UiRoot>();
        SceneBuilder().BuildFile(ui, "screen");
        counter_ = ui.AddComponent<PauseCounter>().get();
        backend_ = new SdlWindowBackend();
        backend_->Open({.width = 450, .height = 800, .softwareRenderer = true});
        loop_ = new FrameLoop(ObjectTree::Instance(), clock_, backend_);
        // What the window system says as the window maps (shown, exposed, focus) passes first.
        for (int frame = 0; frame < 20; ++frame) {
            loop_->RunFrame();
            SDL_Delay(10);
        }
    }

    static void TearDownTestSuite() {
        delete loop_;
        delete backend_;
        delete assets_;
        delete display_;
    }

    void SetUp() override {
        if (loop_ == nullptr) GTEST_SKIP() << "needs Xvfb (scripts/setup installs it)";
    }

    static GameObject& Object(const std::string& name) {
        return *ObjectTree::Instance().Find("ui")->FindChild("Screen/" + name);
    }

    // Hands SDL an event as the window system would and lets the backend take it.
    static void Deliver(SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        backend_->PollEvents(*loop_);
    }

    static void Finger(Uint32 type, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.x = x;
        event.tfinger.y = y;
        Deliver(event);
    }

    static void WindowEvent(Uint8 change) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = change;
        event.window.windowID = SDL_GetWindowID(backend_->Window());
        Deliver(event);
    }

    static inline test::VirtualDisplay* display_ = nullptr;
    static inline test::TempFolder* assets_ = nullptr;
    static inline SteadyClock clock_;
    static inline SdlWindowBackend* backend_ = nullptr;
    static inline FrameLoop* loop_ = nullptr;
    static inline PauseCounter* counter_ = nullptr;
};

TEST_F(SdlWindowInputTest, TouchPressesHoldsAndTapsAButton) {
    auto button = Object("Record").GetComponent<ui::Button>();
    int clicks = 0;
    button->OnClick().Add([&] { ++clicks; });
    // Finger positions are fractions of the window: the top half is the button.
    Finger(SDL_FINGERDOWN, 0.5f, 0.2f);
    EXPECT_TRUE(button->Pressed());
    loop_->RunFrame();
    EXPECT_TRUE(button->Pressed()) << "a held finger keeps the button down";
    Finger(SDL_FINGERUP, 0.5f, 0.2f);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 1);
    // Down on the button, up below it: released without a click.
    Finger(SDL_FINGERDOWN, 0.5f, 0.4f);
    Finger(SDL_FINGERUP, 0.5f, 0.9f);
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks, 1);
}

TEST_F(SdlWindowInputTest, AnInputMethodsCompositionShowsInTheFieldUntilItIsCommitted) {
    auto field = Object("Field").GetComponent<ui::InputField>();
    field->Focus();
    backend_->PollEvents(*loop_);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "text input follows the focus";
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    SDL_strlcpy(editing.edit.text, "にほ", sizeof editing.edit.text);
    Deliver(editing);
    EXPECT_EQ(field->Composition(), "にほ");
    // A composition too long for the short event comes in the long one, whose text the receiver frees.
    SDL_Event longer{};
    longer.type = SDL_TEXTEDITING_EXT;
    longer.editExt.text = SDL_strdup("にほんごのぶんしょうをかいています");
    Deliver(longer);
    EXPECT_EQ(field->Composition(), "にほんごのぶんしょうをかいています");
    SDL_Event committed{};
    committed.type = SDL_TEXTINPUT;
    SDL_strlcpy(committed.text.text, "日本語", sizeof committed.text.text);
    Deliver(committed);
    EXPECT_EQ(field->Value(), "日本語");
    EXPECT_EQ(field->Composition(), "");
    field->Unfocus();
    backend_->PollEvents(*loop_);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlWindowInputTest, MinimisingOrLeavingTheWindowPausesOnceUntilItIsBack) {
    const int before = counter_->pauses;
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(counter_->pauses, before + 1);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(counter_->pauses, before + 1) << "a minimised window losing the focus is the same pause";
    WindowEvent(SDL_WINDOWEVENT_RESTORED);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(counter_->pauses, before + 2);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
}

} // namespace
} // namespace tavimo::engine
