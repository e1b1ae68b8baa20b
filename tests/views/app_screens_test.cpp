/*
 * Builds the app's real screens into an object tree, steps them on a clock the test moves, and
 * checks rendered pixels as well as a text listing of the shown objects. A test steers the screens
 * by writing variables in the process-wide Globals, runs some frames so that the views can react,
 * and then draws or reads the tree. Positions are worked out in layout units and multiplied by the
 * root's scale to reach canvas pixels. Globals carry over from test to test, so overlays and
 * panels opened here are closed again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/clock.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/ui/ui_tree_text.h"
#include "model/globals.h"
#include "services/service_components.h"
#include "support/test_folders.h"
#include "views/app_screens.h"

namespace MERAK::LQ::views {
namespace {

using Common::Model::Globals;

// The shipped scenes, built and drawn as `tavimo screenshot` does.
class AppScreensTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    AppScreensTest() {
        tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets());
        // The app registers these at start-up, which this test skips.
        RegisterServiceComponents();
    }
    // A frame stands for 0.1 s, so Frames(10) lets one second pass. The clock moves first, so the
    // frame already sees the new time.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(0.1);
            loop.RunFrame();
        }
    }
    tavimo::engine::ObjectTree tree;
    tavimo::engine::ManualClock clock;
    // Declared after tree and clock because it is built from both; destruction runs in reverse, so
    // the loop goes before them.
    tavimo::engine::FrameLoop loop{tree, clock};
};

// Where the phone-shaped screens are drawn, in layout units.
tavimo::engine::ui::Rect ColumnOf(tavimo::engine::ui::UiRoot& root) {
    // The screens must already be built, since the lookup's result is dereferenced at once.
    return tavimo::engine::ui::WidgetOf(*root.Object()->Tree().Find("Column"))->WorldRect();
}

// 0xRRGGBBAA within a few steps per channel.
bool Near(std::uint32_t pixel, std::uint32_t expected) {
    // Starts at bit 8 to leave out alpha, the lowest byte; shifts 8, 16 and 24 give blue, green
    // and red. A difference of 12 still passes: red 0x0B against 0x17 is 11 against 23.
    for (int shift = 8; shift < 32; shift += 8) {
        int a = (pixel >> shift) & 255, b = (expected >> shift) & 255;
        if (std::abs(a - b) > 12) return false;
    }
    return true;
}

TEST_P(AppScreensTest, EveryScreenShowsItsOwnWidgetsAtEitherSize) {
    auto [width, height] = GetParam();
    tavimo::engine::ui::UiRoot& root = BuildAppScreens(tree, width, height);
    Frames(3);
    const float scale = root.Scale();
    const tavimo::engine::ui::Rect column = ColumnOf(root);
    tavimo::engine::OffscreenCanvas canvas(width, height);
    struct Probe {
        const char* screen;
        float x, y; // layout units
        std::uint32_t rgba;
        const char* shown; // an object of that screen in the text tree
    };
    // Heights above 1000 are counted from the bottom of a 2000-unit column: 2000 - 330 + 80 is
    // 1750, or 250 units above its lower edge. Smaller ones are counted from the top.
    const Probe probes[] = {
        {"WELCOME", 562, 2000 - 330 + 80, 0x0B7FABFF, "Front [film LiveBackgrounds/vegas frame"},
        {"ADAPTIVE", 480, 2000 - 660 + 150, 0xE03E52FF, "Record [widget]"},
        {"STATS", 562, 60, 0x034F73FF, "VoicePrint [sprite #0D2B3E]"},
        {"CATEGORIES", 562, 60, 0x034F73FF, "Tags [widget]"},
        {"ACCOUNT", 562, 60, 0x034F73FF, "SIGN_IN_REQUIRED [widget]"},
        {"TEACH", 100, 900, 0xFFF4D6FF, "POTENTIAL [widget]"},
        {"CUSTOM_ENTRY", 562, 60, 0x034F73FF, "Field [label"},
        {"CUSTOM_PRACTICE", 562, 60, 0x034F73FF, "PromptCard [sprite #FFFFFF]"},
        {"ELICITED_IMITATION", 562, 60, 0x034F73FF, "INSTRUCTIONS [widget]"},
        {"LANGUAGE_SELECT", 562, 60, 0x034F73FF, "Languages [widget]"},
        {"INTRO", 562, 2000 - 320 + 80, 0x0B7FABFF, "WELCOME [widget]"},
    };
    for (const Probe& p : probes) {
        Globals::Instance().Set("runtime.screen", std::string(p.screen));
        // One second, so that a screen being left can finish a short out clip before the canvas is
        // drawn.
        Frames(10);
        canvas.Render(root);
        // The bottom of a tall screen lies lower than at 9:16: probe bottom-anchored widgets from it.
        float y = column.y + (p.y > 1000 ? p.y + (column.height - 2000) : p.y);
        float x = column.x + p.x;
        // At 720 x 1280 the scale is 0.64 and the column starts at 0, so the point 562, 60 falls
        // on pixel 359, 38.
        std::uint32_t pixel = canvas.Pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        EXPECT_TRUE(Near(pixel, p.rgba)) << p.screen << ": " << std::hex << pixel << " instead of " << p.rgba;
        std::string tree = tavimo::engine::ui::ShownTreeText(*root.Object());
        EXPECT_NE(tree.find(std::string(p.screen) + " [widget]"), std::string::npos) << p.screen;
        EXPECT_NE(tree.find(p.shown), std::string::npos) << p.screen << "\n" << tree;
    }
}

TEST_P(AppScreensTest, OverlaysAndPanelsCoverTheScreen) {
    auto [width, height] = GetParam();
    // Set before the screens are built; its single entry names the QA row looked for at the end.
    Globals::Instance().Set(
        "sheet.accents", std::make_shared<Common::Model::TextList>(Common::Model::TextList{"es_silent_h"}));
    tavimo::engine::ui::UiRoot& root = BuildAppScreens(tree, width, height);
    Globals::Instance().Set("runtime.screen", std::string("ADAPTIVE"));
    Frames(3);
    tavimo::engine::OffscreenCanvas canvas(width, height);
    for (const char* overlay : {"WORD", "TRANSLATION"}) {
        Globals::Instance().Set("runtime.overlay", std::string(overlay));
        Frames(10);
        canvas.Render(root);
        // The veil darkens the top left corner of the screens, outside every card.
        const tavimo::engine::ui::Rect column = ColumnOf(root);
        // Shifting by 24 leaves the red channel, which must stay below 0x50, or 80 of 255.
        EXPECT_LT(canvas.Pixel(static_cast<int>(column.x * root.Scale()) + 5, 5) >> 24, 0x50u) << overlay;
        std::string tree = tavimo::engine::ui::ShownTreeText(*root.Object());
        EXPECT_NE(tree.find(std::string(overlay) + " [widget]"), std::string::npos) << overlay;
    }
    Globals::Instance().Set("runtime.overlay", std::string("NONE"));
    Globals::Instance().Set("runtime.show_qa", true);
    Frames(3);
    std::string tree = tavimo::engine::ui::ShownTreeText(*root.Object());
    EXPECT_NE(tree.find("es_silent_h [sprite"), std::string::npos) << "one QA row per accent";
    // Globals outlive this test, so the panel would still be open in the next one.
    Globals::Instance().Set("runtime.show_qa", false);
}

// A desktop window wide open shows the same screens as a centred column over the backdrop.
TEST_F(AppScreensTest, AWideWindowShowsTheScreensAsAColumnOverTheBackdrop) {
    tavimo::engine::ui::UiRoot& root = BuildAppScreens(tree, 1280, 720);
    Globals::Instance().Set("runtime.screen", std::string("ADAPTIVE"));
    Frames(3);
    const tavimo::engine::ui::Rect column = ColumnOf(root);
    // The window's 720 pixels of height map to 2000 units, a scale of 0.36, and the column keeps
    // 9:16 within them: 2000 * 9 / 16 = 1125.
    EXPECT_FLOAT_EQ(column.height, 2000);
    EXPECT_FLOAT_EQ(column.width, 1125);
    EXPECT_NEAR(column.Centre().x * root.Scale(), 640, 0.5);
    tavimo::engine::OffscreenCanvas canvas(1280, 720);
    canvas.Render(root);
    // The column is 1125 * 0.36 = 405 pixels wide and spans about 437 to 842, so x = 20 lies well
    // out on the backdrop.
    EXPECT_TRUE(Near(canvas.Pixel(20, 360), 0x07496AFF)) << std::hex << canvas.Pixel(20, 360);
    // The prompt card, white, sits in the middle of the column.
    EXPECT_TRUE(Near(canvas.Pixel(640, 300), 0xFFFFFFFF)) << std::hex << canvas.Pixel(640, 300);
    // The record button, bottom-anchored, is inside the window.
    auto* record = tree.Find("Record");
    ASSERT_NE(record, nullptr);
    EXPECT_LE(tavimo::engine::ui::WidgetOf(*record)->WorldRect().Bottom(), root.Height());
    // Turned back to a phone, the column fills the window again.
    root.SetScreenSize(720, 1280);
    Frames(2);
    EXPECT_EQ(ColumnOf(root), (tavimo::engine::ui::Rect{0, 0, 1125, 2000}));
}

// Where the app waits, a ring turns; it is shown only while the wait lasts.
TEST_F(AppScreensTest, ABusyRingTurnsOnlyWhileTheAppWaits) {
    tavimo::engine::ui::UiRoot& root = BuildAppScreens(tree, 720, 1280);
    struct Case {
        const char* screen;
        const char* overlay;
        const char* panel; // a flag that opens the panel waiting, or ""
        const char* variable;
        const char* busy;
        const char* idle;
    };
    // The two sign-in states differ: the first ACCOUNT row waits inside a panel that its flag
    // opens, the second on the screen itself.
    const Case cases[] = {
        {"ADAPTIVE", "NONE", "", "runtime.adaptive.recognition_state", "PROCESSING_FRESH", "FRESH"},
        {"ADAPTIVE", "TRANSLATION", "", "runtime.lesson_translation.state", "PROCESSING", "READY"},
        {"CUSTOM_PRACTICE", "NONE", "", "pronunciation.RECORDING_STATE", "processing", "idle"},
        {"ACCOUNT", "NONE", "runtime.sign_in", "runtime.account.state", "TRYING_CREDENTIALS", "NONE"},
        {"ACCOUNT", "NONE", "", "runtime.account.ui_state", "CHECKING", "SIGN_IN_REQUIRED"},
    };
    auto& g = Globals::Instance();
    g.Set("runtime.account.available", true); // the sign-in form is offered only then
    for (const Case& c : cases) {
        g.Set("runtime.screen", std::string(c.screen));
        g.Set("runtime.overlay", std::string(c.overlay));
        if (*c.panel) g.Set(c.panel, true);
        g.Set(c.variable, std::string(c.busy));
        Frames(3);
        tavimo::engine::GameObject* ring = tavimo::engine::ui::FindShown(*root.Object(), "Spinner");
        ASSERT_NE(ring, nullptr) << c.variable << "\n" << tavimo::engine::ui::ShownTreeText(*root.Object());
        auto* widget = tavimo::engine::ui::WidgetOf(*ring);
        float before = widget->Rotation();
        // A single frame of 0.1 s has to turn the ring, so a ring with a longer step time fails
        // here.
        Frames(1);
        EXPECT_NE(widget->Rotation(), before) << c.variable;
        // The search for Spinner spans the whole root, so a ring still turning after this row
        // would be found by the next one.
        g.Set(c.variable, std::string(c.idle));
        Frames(3);
        EXPECT_EQ(tavimo::engine::ui::FindShown(*root.Object(), "Spinner"), nullptr) << c.variable;
        if (*c.panel) g.Set(c.panel, false);
    }
    g.Set("runtime.overlay", std::string("NONE"));
}

// The window's note about missing sound devices fades out; the settings keep it.
TEST_F(AppScreensTest, TheSettingsKeepTheSoundDeviceNote) {
    tavimo::engine::ui::UiRoot& root = BuildAppScreens(tree, 720, 1280);
    auto& g = Globals::Instance();
    g.Set("runtime.audio.device_notice", std::string("No sound output: sounds stay silent."));
    g.Set("runtime.screen", std::string("ADAPTIVE"));
    g.Set("runtime.show_settings", true);
    Frames(5);
    const std::string shown = tavimo::engine::ui::ShownTreeText(*root.Object());
    EXPECT_NE(shown.find("SoundNotice [label \"No sound output: sounds stay silent.\""), std::string::npos)
        << shown;
    g.Set("runtime.show_settings", false);
    g.Set("runtime.audio.device_notice", std::string());
}

// The sizes apply to the two TEST_P tests: two 9:16 phones and a wide window. The TEST_F tests of
// this fixture run once, must not call GetParam(), and choose their own window size.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, AppScreensTest,
                         ::testing::Values(std::pair{720, 1280}, std::pair{1080, 1920},
                                           std::pair{1280, 720}));

} // namespace
} // namespace MERAK::LQ::views
