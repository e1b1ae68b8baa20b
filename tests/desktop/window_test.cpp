// The desktop app in a real window on a virtual display of the test's own: what a learner's mouse
// does there, a phrase spoken into a file-fed microphone and scored, and that the window draws what
// `tavimo screenshot` draws for the same state. With TAVIMO_PICTURES_DIR set, the pictures of a scored
// phrase, of the statistics after it and of a teach lesson are also kept there (scripts/docs-pictures
// takes the README's so).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/speech_synthesizer.h"
#include "fed_microphone.h"
#include "picture_colours.h"
#include "support/test_folders.h"
#include "virtual_display.h"

namespace tavimo::test {
namespace {

// How long a start-up may take to show its window: a sanitizer build on a busy machine loads the
// speech model and the screens many times slower than a plain one.
constexpr double kWindowBoundSeconds = 180;
// How long quitting may take once the window is closed, on such a machine.
constexpr double kQuitBoundSeconds = 120;
constexpr int kWidth = 360;
constexpr int kHeight = 640;
// The intro's first screen at 360x640: its "Which language do you speak?" button.
constexpr int kLanguageButtonX = 180;
constexpr int kLanguageButtonY = 500;
// Renderers round gradients and glyph edges differently; a different screen differs by far more.
constexpr double kSameScreen = 3.0;
constexpr double kOtherScreen = 10.0;
// Seconds after a picture taken just after the window settled by which its start-up note has faded
// out (the window shows it for 8 s and fades it over 1 s).
constexpr int kNoticeGoneSeconds = 9;
// A background film's next frame moves a few pixels; a screen still animating moves far more.
constexpr double kSettled = 0.5;
// A pressed button changes a small part of the window.
constexpr double kPressShows = 0.2;
// The adaptive screen's buttons at 360x640: record, next phrase, statistics.
constexpr int kRecordX = 180;
constexpr int kRecordY = 476;
constexpr int kNextX = 255;
constexpr int kNextY = 593;
constexpr int kStatsX = 328;
constexpr int kStatsY = 41;

// Copies a window picture to TAVIMO_PICTURES_DIR, when that is set, as NAME.png; not the picture of
// a test that failed.
void KeepPicture(const std::filesystem::path& picture, const std::string& name) {
    const char* folder = std::getenv("TAVIMO_PICTURES_DIR");
    if (folder == nullptr || *folder == '\0' || ::testing::Test::HasFailure()) return;
    std::filesystem::copy_file(picture, std::filesystem::path(folder) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
}

// The mean difference per colour channel over the lower half of two pictures of one size; a large
// figure when their sizes differ.
double LowerHalfDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 255;
    double sum = 0;
    const std::size_t from = std::size_t(a.height / 2) * a.width;
    for (std::size_t i = from; i < a.pixels.size(); ++i) {
        sum += std::abs(a.pixels[i].red - b.pixels[i].red) + std::abs(a.pixels[i].green - b.pixels[i].green) +
               std::abs(a.pixels[i].blue - b.pixels[i].blue);
    }
    return sum / (double(a.pixels.size() - from) * 3);
}

// The colours the phrase card's prompt is drawn in, from the screen design the app ships.
struct PromptColours {
    Rgb text, correct, incorrect, worst;
};

PromptColours ShippedPromptColours() {
    std::ifstream file(BuiltAssets() / "scenes" / "widgets" / "prompt_card.json");
    const nlohmann::json card = nlohmann::json::parse(file);
    for (const nlohmann::json& child : card.at("children")) {
        for (const nlohmann::json& component : child.value("components", nlohmann::json::array())) {
            if (component.value("type", "") != "Prompt") continue;
            return {ParseRgb(component.at("textColor")), ParseRgb(component.at("correctWord")),
                    ParseRgb(component.at("incorrectWord")), ParseRgb(component.at("worsttWord"))};
        }
    }
    ADD_FAILURE() << "the phrase card has no prompt";
    return {};
}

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
    // With a `script`, the window runs those console lines once it shows.
    void OpenApp(const std::string& screen = "", const std::string& script = "") {
        std::vector<std::string> args{"--data-dir", (folder_ / "data").string(), "--size",
                                      std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        if (!screen.empty()) args.insert(args.end(), {"--screen", screen});
        if (!script.empty()) {
            WriteFile(folder_ / "window.script", script);
            args.insert(args.end(), {"--script", (folder_ / "window.script").string()});
        }
        app_ = display_->Launch(TAVIMO_BINARY, args, folder_ / "app.log");
        ASSERT_GT(app_, 0);
        window_ = display_->FindWindow("Tavimo", kWindowBoundSeconds);
        ASSERT_FALSE(window_.empty()) << "no window (" << display_->Health() << "); the app said:\n"
                                      << ReadFile(folder_ / "app.log");
        ASSERT_NO_FATAL_FAILURE(AwaitFirstFrame());
        Settle();
    }

    // A window shows before its first frame is drawn (a sanitizer build on a loaded machine takes
    // seconds for it): waits, bounded, until the window holds more than one colour.
    void AwaitFirstFrame() {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kWindowBoundSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            const Picture picture = ReadPicture(WindowPicture("first-frame.png"));
            if (!picture.pixels.empty() &&
                picture.CountNear(picture.pixels.front(), 0) < static_cast<long>(picture.pixels.size()))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        FAIL() << "the window drew nothing; the app said:\n" << ReadFile(folder_ / "app.log");
    }

    // The rest of the first line of the app's output that starts with `start`, waiting up to
    // `boundSeconds` for it; empty when it never came.
    std::string AwaitOutput(const std::string& start, double boundSeconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream lines(ReadFile(folder_ / "app.log"));
            std::string line;
            while (std::getline(lines, line))
                if (line.rfind(start, 0) == 0) return line.substr(start.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return "";
    }

    // The adaptive lesson in a window whose microphone is `microphone`, its model audio silent (so
    // that no word box lights up); `text` is its prompt. The window's picture, the prompt not scored.
    Picture OpenTheAdaptiveLesson(FedMicrophone& microphone, std::string& text) {
        EXPECT_TRUE(microphone.Ready()) << microphone.Error();
        display_->SetAudioDriver("disk");
        display_->SetVariable("SDL_DISKAUDIOFILEIN", microphone.Path().string());
        display_->SetVariable("SDL_DISKAUDIOFILE", "/dev/null");
        OpenApp("", "disable_autoplay true\nadaptive\n? prompt: #[#[runtime.lesson.prompt]#.text]#\n");
        if (HasFatalFailure()) return {};
        text = AwaitOutput("prompt: ", kWindowBoundSeconds);
        EXPECT_FALSE(text.empty()) << ReadFile(folder_ / "app.log");
        Settle();
        Picture before = ReadPicture(WindowPicture("before.png"));
        EXPECT_GT(before.CountNear(ShippedPromptColours().text), 0) << "no prompt text on the screen";
        return before;
    }

    // Holds the record button while the prompt `text` is said into `microphone`, then waits for the
    // voice server's scores to colour it; the picture of the scored screen. A fatal failure when the
    // words did not take their colours.
    std::filesystem::path SayThePrompt(FedMicrophone& microphone, const std::string& text,
                                       const Picture& before) {
        // The synthesiser's speech between short silences. The silence after it is longer than the
        // pipe holds, so all the speech has been heard once it is taken.
        std::vector<float> speech(16000 * 3 / 10, 0.0f);
        const std::vector<float> words = engine::SpeechSynthesizer::Instance().Speak(text).samples;
        speech.insert(speech.end(), words.begin(), words.end());
        speech.resize(speech.size() + 16000 * 3 / 2, 0.0f);
        Mouse("down", kRecordX, kRecordY);
        EXPECT_TRUE(microphone.Say(speech, 60)) << "the app did not hear the recording";
        Mouse("up", kRecordX, kRecordY);

        const PromptColours colours = ShippedPromptColours();
        const std::vector<Rgb> rated{colours.correct, colours.incorrect, colours.worst};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::filesystem::path scored;
        double share = 0;
        for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
            scored = WindowPicture("scored-" + std::to_string(round) + ".png");
            share = RecolouredShare(before, ReadPicture(scored), colours.text, rated);
            if (share > 0.8) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        // Punctuation keeps the text colour; every word takes the colour of its rating.
        [&] {
            ASSERT_GT(share, 0.8) << "\"" << text << "\" was not coloured by its scores; the app said:\n"
                                  << ReadFile(folder_ / "app.log");
        }();
        return scored;
    }

    // Waits until the screens have started and their animations played out: two pictures of the
    // window half a second apart show the same screen. A busy machine draws them late, so the wait is
    // bounded by the window's own bound, not by a fixed time.
    void Settle() {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kWindowBoundSeconds);
        std::filesystem::path last = WindowPicture("settling-0.png");
        for (int round = 1; std::chrono::steady_clock::now() < deadline; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const auto next = WindowPicture("settling-" + std::to_string(round % 2) + ".png");
            // A window not drawn into yet is one colour, and stays so while the screens load.
            const Picture picture = ReadPicture(next);
            const bool drawn = !picture.pixels.empty() && picture.CountNear(picture.pixels.front(), 2) <
                                                              static_cast<long>(picture.pixels.size());
            if (drawn && MeanDifference(last, next) < kSettled) return;
            last = next;
        }
        ADD_FAILURE() << "the window kept changing for " << kWindowBoundSeconds << " s";
    }

    // The window's picture once it differs from `before` (a press shows), waiting up to the window's
    // bound for a busy machine to draw it.
    std::filesystem::path AwaitChangeFrom(const std::filesystem::path& before, const std::string& name) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kWindowBoundSeconds);
        std::filesystem::path picture = WindowPicture(name);
        while (MeanDifference(before, picture) <= kPressShows &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            picture = WindowPicture(name);
        }
        return picture;
    }

    std::filesystem::path WindowPicture(const std::string& name) {
        int status = 0;
        const std::filesystem::path out = folder_ / name;
        display_->RunTool({"import", "-window", window_, out.string()}, status);
        EXPECT_EQ(status, 0) << "import could not take the window";
        return out;
    }

    // The window's picture once it draws what `reference` shows (within kSameScreen), retaken while it
    // does not: a loaded machine may still be drawing a screen when the fixed settling time is up. The
    // last picture taken when it never does within `boundSeconds`.
    std::filesystem::path WindowPictureLike(const std::string& name, const std::filesystem::path& reference,
                                            double boundSeconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
        std::filesystem::path picture = WindowPicture(name);
        while (MeanDifference(picture, reference) >= kSameScreen &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            picture = WindowPicture(name);
        }
        return picture;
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

    // `tavimo screenshot` after the console lines of `script`, of a fresh learner or of the learner
    // whose data folder is `data`.
    std::filesystem::path HeadlessPicture(const std::string& name, const std::string& script,
                                          const std::filesystem::path& data = {}) {
        WriteFile(folder_ / (name + ".script"), script);
        const std::filesystem::path out = folder_ / name;
        const std::filesystem::path learner = data.empty() ? folder_ / (name + ".data") : data;
        int status = 0;
        display_->RunTool({TAVIMO_BINARY, "--data-dir", learner.string(), "screenshot", "--size",
                           std::to_string(kWidth) + "x" + std::to_string(kHeight), "--script",
                           (folder_ / (name + ".script")).string(), out.string()},
                          status, kWindowBoundSeconds);
        EXPECT_EQ(status, 0);
        return out;
    }

    // Closing the window quits the app, which saves and ends on its own (in well under a second in a
    // plain build; a sanitizer build checks for leaks on the way out). The bound only keeps a hanging
    // app from hanging the test.
    void CloseApp() {
        ASSERT_TRUE(display_->CloseWindow(window_));
        EXPECT_EQ(display_->WaitFor(app_, kQuitBoundSeconds), 0) << ReadFile(folder_ / "app.log");
    }

    TempFolder folder_;
    std::unique_ptr<VirtualDisplay> display_;
    pid_t app_ = 0;
    std::string window_;
};

TEST_F(WindowTest, DrawsWhatTheScreenshotDrawsBeforeAndAfterAClick) {
    ASSERT_NO_FATAL_FAILURE(OpenApp());
    const auto firstHeadless = HeadlessPicture("first-headless.png", "");
    const auto first = WindowPictureLike("first.png", firstHeadless);
    EXPECT_LT(MeanDifference(first, firstHeadless), kSameScreen);

    Click(kLanguageButtonX, kLanguageButtonY);
    const std::string tap =
        "tap " + std::to_string(kLanguageButtonX) + " " + std::to_string(kLanguageButtonY) + "\n";
    const auto afterHeadless = HeadlessPicture("after-headless.png", tap);
    const auto after = WindowPictureLike("after.png", afterHeadless);
    EXPECT_GT(MeanDifference(first, after), kOtherScreen) << "the click did not change the screen";
    EXPECT_LT(MeanDifference(after, afterHeadless), kSameScreen);
    CloseApp();
}

// The language menu is a list a row longer than the window: the wheel takes it to its end and a drag
// of the mouse back to its top, as the console's verbs do, and the drag picks no language.
TEST_F(WindowTest, TheWheelAndADragScrollTheLanguageListAsTheConsoleDoes) {
    ASSERT_NO_FATAL_FAILURE(OpenApp());
    Click(kLanguageButtonX, kLanguageButtonY);
    const auto menu = WindowPicture("menu.png");
    int status = 0;
    display_->RunTool({"xdotool", "mousemove", "--window", window_, "180", "400", "click", "--repeat", "3",
                       "--delay", "100", "5"},
                      status);
    ASSERT_EQ(status, 0);
    Settle();
    const auto wheeled = WindowPicture("wheeled.png");
    EXPECT_GT(MeanDifference(menu, wheeled), kPressShows) << "the wheel did not move the list";
    const std::string open =
        "tap " + std::to_string(kLanguageButtonX) + " " + std::to_string(kLanguageButtonY) + "\nframes 30\n";
    EXPECT_LT(MeanDifference(wheeled, HeadlessPicture("wheeled-headless.png", open + "wheel 180 400 3\n")),
              kSameScreen);

    Mouse("down", 180, 250);
    Mouse("up", 180, 450);
    Settle();
    const auto dragged = WindowPicture("dragged.png");
    EXPECT_GT(MeanDifference(wheeled, dragged), kPressShows) << "the drag did not move the list";
    EXPECT_LT(MeanDifference(menu, dragged), kSameScreen) << "the drag did not take the list to its top";
    EXPECT_LT(MeanDifference(dragged, HeadlessPicture("dragged-headless.png",
                                                      open + "wheel 180 400 3\ndrag 180 250 180 450\n")),
              kSameScreen);
    CloseApp();
}

TEST_F(WindowTest, TheRecordButtonStaysPressedWhileTheMouseHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenApp("ADAPTIVE"));
    const auto before = WindowPicture("before.png");
    Mouse("down", kRecordX, kRecordY);
    const auto held = AwaitChangeFrom(before, "held.png");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(MeanDifference(held, WindowPicture("still-held.png")), kSameScreen);
    Mouse("up", kRecordX, kRecordY);
    Settle();
    const auto released = WindowPicture("released.png");
    EXPECT_GT(MeanDifference(before, held), kPressShows) << "holding the button did not show";
    EXPECT_LT(MeanDifference(before, released), kSameScreen);
    CloseApp();
}

TEST_F(WindowTest, HoldingRecordWhileSpeakingScoresThePhraseAndColoursItsWords) {
    FedMicrophone microphone(folder_ / "microphone");
    std::string text;
    const Picture before = OpenTheAdaptiveLesson(microphone, text);
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path scored = SayThePrompt(microphone, text, before);
    ASSERT_FALSE(HasFatalFailure());
    // Silence is scored too, every word as missed: the words said are mostly rated as heard.
    const PromptColours colours = ShippedPromptColours();
    const double heard =
        RecolouredShare(before, ReadPicture(scored), colours.text, {colours.correct, colours.incorrect});
    EXPECT_GT(heard, 0.5) << "\"" << text << "\" was scored as not said";
    KeepPicture(scored, "adaptive");
    microphone.Close();
    CloseApp();
}

TEST_F(WindowTest, APhraseScoredInTheWindowReachesTheStatistics) {
    FedMicrophone microphone(folder_ / "microphone");
    std::string text;
    const Picture before = OpenTheAdaptiveLesson(microphone, text);
    ASSERT_FALSE(HasFatalFailure());
    SayThePrompt(microphone, text, before);
    ASSERT_FALSE(HasFatalFailure());
    // Moving on commits the result to the learner's statistics, which the star opens.
    Click(kNextX, kNextY);
    Click(kStatsX, kStatsY);
    const auto statistics = WindowPicture("statistics.png");
    microphone.Close();
    CloseApp();
    // Closing saved them: the statistics of the data folder count the phrase's sounds.
    int status = 0;
    const std::string json = display_->RunTool(
        {TAVIMO_BINARY, "--data-dir", (folder_ / "data").string(), "stats", "--json"}, status, 60, false);
    ASSERT_EQ(status, 0) << json;
    const nlohmann::json stats = nlohmann::json::parse(json);
    EXPECT_GT(stats.at("voice_print").at("overall_rating").get<double>(), 0) << json;
    int practised = 0;
    for (const nlohmann::json& phoneme : stats.at("voice_print").at("phonemes"))
        practised += phoneme.at("attempts").get<int>() > 0 ? 1 : 0;
    EXPECT_GT(practised, 0) << json;
    // And the window showed them as the screenshot of that learner does, on the first page of the
    // tour that a first opening starts (closing the screen ended it in the learner's data).
    EXPECT_LT(MeanDifference(statistics,
                             HeadlessPicture("learner.png",
                                             "set persist.tutorial.shown_stats_tutorial false\nopen_stats\n",
                                             folder_ / "data")),
              kSameScreen);
    KeepPicture(statistics, "statistics");
}

TEST_F(WindowTest, DrawsATeachLessonsSentenceAsTheScreenshotDrawsIt) {
    // The lesson's first sentence, its accent's words underlined, past the explanation and the words.
    std::string teach = "disable_autoplay true\nshow_tip es_silent_h\n";
    for (int part = 0; part < 7; ++part)
        teach += "adaptive_accept_teach\n";
    ASSERT_NO_FATAL_FAILURE(OpenApp("", teach + "? sentence: #[runtime.teach.prompt.text]#\n"));
    const std::string sentence = AwaitOutput("sentence: ", kWindowBoundSeconds);
    ASSERT_FALSE(sentence.empty()) << ReadFile(folder_ / "app.log");
    Settle();
    const auto window = WindowPicture("teach.png");
    // The lesson picks its sentences at random: the screenshot is given the window's.
    const auto headless =
        HeadlessPicture("teach-headless.png", teach + "set runtime.teach.prompt.text " + sentence + "\n");
    EXPECT_LT(MeanDifference(window, headless), kSameScreen);
    KeepPicture(window, "teach");
    CloseApp();
}

TEST_F(WindowTest, TheMicrophoneChosenInTheSettingsIsKeptAndOpensInTheNextRun) {
    // The settings' row moves from the system's default to the first device SDL lists.
    ASSERT_NO_FATAL_FAILURE(OpenApp("", "next_microphone\n? microphone: #[persist.settings.microphone]#\n"));
    const std::string chosen = AwaitOutput("microphone: ", kWindowBoundSeconds);
    ASSERT_FALSE(chosen.empty()) << ReadFile(folder_ / "app.log");
    CloseApp();
    ASSERT_NO_FATAL_FAILURE(OpenApp("", "? microphone: #[persist.settings.microphone]#\n"));
    EXPECT_EQ(AwaitOutput("microphone: ", kWindowBoundSeconds), chosen);
    CloseApp();
    const std::string log = ReadFile(folder_ / "app.log");
    EXPECT_EQ(log.find("Microphone:"), std::string::npos) << "the chosen device did not open:\n" << log;
}

TEST_F(WindowTest, WithoutSoundDevicesSaysSoAtTheTopForAWhileAndKeepsWorking) {
    display_->SetAudioDriver("no-such-driver");
    ASSERT_NO_FATAL_FAILURE(OpenApp());
    const auto first = WindowPicture("first.png");
    const auto headless = HeadlessPicture("first-headless.png", "");
    // The note lies over the top of the window; the lower half, with the intro's buttons, is the
    // screen as usual.
    EXPECT_GT(MeanDifference(first, headless), 0.5);
    EXPECT_LT(LowerHalfDifference(ReadPicture(first), ReadPicture(headless)), kSameScreen);
    // Once it has been there long enough to read, it fades and hides nothing at all.
    std::this_thread::sleep_for(std::chrono::seconds(kNoticeGoneSeconds));
    const auto later = WindowPicture("later.png");
    EXPECT_LT(MeanDifference(later, headless), kSameScreen);
    Click(kLanguageButtonX, kLanguageButtonY);
    EXPECT_GT(MeanDifference(later, WindowPicture("after.png")), kOtherScreen);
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
    ASSERT_NO_FATAL_FAILURE(OpenApp());
    int status = 0;
    display_->RunTool({"xdotool", "windowsize", window_, "400", "700"}, status);
    ASSERT_EQ(status, 0);
    Settle();
    CloseApp();
    // A second run without --size opens at the size the first one was left at.
    app_ =
        display_->Launch(TAVIMO_BINARY, {"--data-dir", (folder_ / "data").string()}, folder_ / "again.log");
    window_ = display_->FindWindow("Tavimo", kWindowBoundSeconds);
    ASSERT_FALSE(window_.empty()) << "no window in the second run; the app said:\n"
                                  << ReadFile(folder_ / "again.log");
    const std::string geometry = display_->RunTool({"xdotool", "getwindowgeometry", window_}, status);
    EXPECT_NE(geometry.find("400x700"), std::string::npos) << geometry;
    CloseApp();
}

} // namespace
} // namespace tavimo::test
