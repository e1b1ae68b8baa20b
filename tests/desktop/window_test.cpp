// The desktop app in a real window on a virtual display of the test's own: what a learner's mouse
// does there, and that the window draws what `tavimo screenshot` draws for the same state.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_folders.h"
#include "virtual_display.h"

namespace tavimo::test {
namespace {

// How long a start-up may take to show its window: a sanitizer build on a busy machine loads the
// speech model and the screens many times slower than a plain one.
constexpr double kWindowBoundSeconds = 180;
constexpr int kWidth = 360;
constexpr int kHeight = 640;
// The intro's first screen at 360x640: its "Which language do you speak?" button.
constexpr int kLanguageButtonX = 180;
constexpr int kLanguageButtonY = 500;
// Renderers round gradients and glyph edges differently; a different screen differs by far more.
constexpr double kSameScreen = 3.0;
constexpr double kOtherScreen = 10.0;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!VirtualDisplay::ToolsPresent(missing))
            GTEST_SKIP() << "needs " << missing << " (scripts/setup installs them)";
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(display_->Started()) << "Xvfb did not start";
    }

    // Starts `tavimo` in a window on the display (on `screen`, or where a new learner starts) and
    // waits for the window to show.
    void OpenApp(const std::string& screen = "") {
        std::vector<std::string> args{"--data-dir", (folder_ / "data").string(), "--size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        if (!screen.empty()) args.insert(args.end(), {"--screen", screen});
        app_ = display_->Launch(TAVIMO_BINARY, args, folder_ / "app.log");
        ASSERT_GT(app_, 0);
        window_ = display_->FindWindow("Tavimo", kWindowBoundSeconds);
        ASSERT_FALSE(window_.empty()) << "no window; the app said:\n" << ReadFile(folder_ / "app.log");
        Settle();
    }

    // Time for the screens to start and their animations to play out.
    static void Settle() { std::this_thread::sleep_for(std::chrono::seconds(3)); }

    std::filesystem::path WindowPicture(const std::string& name) {
        int status = 0;
        const std::filesystem::path out = folder_ / name;
        display_->RunTool({"import", "-window", window_, out.string()}, status);
        EXPECT_EQ(status, 0) << "import could not take the window";
        return out;
    }

    // The mouse's left button goes "down" or "up" at the point.
    void Mouse(const std::string& change, int x, int y) {
        int status = 0;
        display_->RunTool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                           "mouse" + change, "1"},
                          status);
        ASSERT_EQ(status, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    void Click(int x, int y) {
        int status = 0;
        display_->RunTool(
            {"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1"},
            status);
        ASSERT_EQ(status, 0);
        Settle();
    }

    // `tavimo screenshot` of a fresh learner after the console lines of `script`.
    std::filesystem::path HeadlessPicture(const std::string& name, const std::string& script) {
        WriteFile(folder_ / (name + ".script"), script);
        const std::filesystem::path out = folder_ / name;
        int status = 0;
        display_->RunTool({TAVIMO_BINARY, "--data-dir", (folder_ / (name + ".data")).string(), "screenshot",
                           "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--script",
                           (folder_ / (name + ".script")).string(), out.string()},
                          status, 120);
        EXPECT_EQ(status, 0);
        return out;
    }

    // Closing the window quits the app, which saves and ends on its own.
    void CloseApp() {
        ASSERT_TRUE(display_->CloseWindow(window_));
        EXPECT_EQ(display_->WaitFor(app_, 30), 0) << ReadFile(folder_ / "app.log");
    }

    TempFolder folder_;
    std::unique_ptr<VirtualDisplay> display_;
    pid_t app_ = 0;
    std::string window_;
};

TEST_F(WindowTest, DrawsWhatTheScreenshotDrawsBeforeAndAfterAClick) {
    OpenApp();
    const auto first = WindowPicture("first.png");
    EXPECT_LT(MeanDifference(first, HeadlessPicture("first-headless.png", "")), kSameScreen);

    Click(kLanguageButtonX, kLanguageButtonY);
    const auto after = WindowPicture("after.png");
    EXPECT_GT(MeanDifference(first, after), kOtherScreen) << "the click did not change the screen";
    const std::string tap =
        "tap " + std::to_string(kLanguageButtonX) + " " + std::to_string(kLanguageButtonY) + "\n";
    EXPECT_LT(MeanDifference(after, HeadlessPicture("after-headless.png", tap)), kSameScreen);
    CloseApp();
}

TEST_F(WindowTest, TheRecordButtonStaysPressedWhileTheMouseHoldsIt) {
    // The adaptive screen's record button at 360x640.
    constexpr int kRecordX = 180, kRecordY = 476;
    OpenApp("ADAPTIVE");
    const auto before = WindowPicture("before.png");
    Mouse("down", kRecordX, kRecordY);
    const auto held = WindowPicture("held.png");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(MeanDifference(held, WindowPicture("still-held.png")), kSameScreen);
    Mouse("up", kRecordX, kRecordY);
    Settle();
    const auto released = WindowPicture("released.png");
    EXPECT_GT(MeanDifference(before, held), 0.2) << "holding the button did not show";
    EXPECT_LT(MeanDifference(before, released), kSameScreen);
    CloseApp();
}

TEST_F(WindowTest, WithoutSoundDevicesSaysSoAndKeepsWorking) {
    display_->SetAudioDriver("no-such-driver");
    OpenApp();
    const auto first = WindowPicture("first.png");
    // The notice covers the bottom of the window; the rest is the screen as usual.
    EXPECT_GT(MeanDifference(first, HeadlessPicture("first-headless.png", "")), 0.5);
    Click(kLanguageButtonX, kLanguageButtonY);
    EXPECT_GT(MeanDifference(first, WindowPicture("after.png")), kOtherScreen);
    CloseApp();
    const std::string log = ReadFile(folder_ / "app.log");
    EXPECT_NE(log.find("no sound output"), std::string::npos) << log;
    EXPECT_NE(log.find("Microphone: cannot start audio"), std::string::npos) << log;
}

TEST_F(WindowTest, OpensOnlyWithADisplayAndAFittingSize) {
    int status = 0;
    const std::string help = display_->RunTool({TAVIMO_BINARY}, status, 30, false);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("practise"), std::string::npos) << help;
    for (const char* size : {"0x640", "360", "360x", "x640", "360x640x2", "99999x640"}) {
        display_->RunTool({TAVIMO_BINARY, "--data-dir", (folder_ / "data").string(), "--size", size}, status);
        EXPECT_EQ(status, 2) << size;
    }
}

TEST_F(WindowTest, RemembersTheSizeTheLearnerLeftItAt) {
    OpenApp();
    int status = 0;
    display_->RunTool({"xdotool", "windowsize", window_, "400", "700"}, status);
    ASSERT_EQ(status, 0);
    Settle();
    CloseApp();
    // A second run without --size opens at the size the first one was left at.
    app_ =
        display_->Launch(TAVIMO_BINARY, {"--data-dir", (folder_ / "data").string()}, folder_ / "again.log");
    window_ = display_->FindWindow("Tavimo", kWindowBoundSeconds);
    ASSERT_FALSE(window_.empty());
    const std::string geometry = display_->RunTool({"xdotool", "getwindowgeometry", window_}, status);
    EXPECT_NE(geometry.find("400x700"), std::string::npos) << geometry;
    CloseApp();
}

} // namespace
} // namespace tavimo::test
