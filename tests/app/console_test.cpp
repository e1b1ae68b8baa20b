#include "app/console.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/preference_store.h"
#include "model/globals.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

// One started app for the whole program: start-up runs once per process.
class ConsoleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new tavimo::test::TempFolder();
        app_ =
            new HeadlessApp(AppOptions{tavimo::test::BuiltAssets(), data_->path(), {{"qa", "true"}}, false});
        started_ = app_->Start();
    }
    static void TearDownTestSuite() {
        delete app_;
        delete data_;
    }

    std::string Run(std::initializer_list<std::string> lines, bool* allOk = nullptr) {
        std::ostringstream out;
        Console console(*app_, out);
        bool ok = true;
        int number = 0;
        for (const auto& line : lines)
            ok = console.RunLine(line, ++number) && ok;
        if (allOk != nullptr) *allOk = ok;
        return out.str();
    }

    static tavimo::test::TempFolder* data_;
    static HeadlessApp* app_;
    static bool started_;
};
tavimo::test::TempFolder* ConsoleTest::data_ = nullptr;
HeadlessApp* ConsoleTest::app_ = nullptr;
bool ConsoleTest::started_ = false;

TEST_F(ConsoleTest, StartUpLoadsEnvironmentOverridesAndSheets) {
    ASSERT_TRUE(started_);
    EXPECT_EQ(Run({"get env.qa", "get env.voiceServer", "get runtime.system.platform"}),
              "true\nembedded\nLinux\n");
    EXPECT_FALSE(Common::Model::Globals::Instance().Get<Common::Model::TextList>("sheet.lessons").empty());
}

TEST_F(ConsoleTest, SetKeepsBlanksAndExpressionsReadIt) {
    bool ok = false;
    EXPECT_EQ(
        Run({"set console.k a  b ", "? #[#[console.missing]#]#", "? [#[console.k]#]", "get console.k"}, &ok),
        "\n[a  b ]\na  b \n");
    EXPECT_TRUE(ok);
}

TEST_F(ConsoleTest, BadLinesFailWithoutStoppingTheRest) {
    bool ok = true;
    EXPECT_EQ(Run({"no_such_command", "frames x", "get", "set console.after 1", "get console.after"}, &ok),
              "1\n");
    EXPECT_FALSE(ok);
}

// Before the test that quits: the app is shared.
TEST_F(ConsoleTest, AScriptDrivesTheScreensAsAFingerWould) {
    ASSERT_TRUE(started_);
    bool ok = false;
    std::string out =
        Run({"open_stats", "get runtime.screen", "show", "drag 360 900 360 300", "wheel 360 640 -3",
             "click Back", "get runtime.screen",
             // The star of the adaptive screen's top bar, in pixels of the 720 x 1280 screens.
             "tap 656 83", "get runtime.screen", "close_stats", "custom_input", "get runtime.screen",
             "type Field ship  shape", "get runtime.custom.raw_input", "close_stats", "press Next", "show"},
            &ok);
    EXPECT_TRUE(ok) << out;
    EXPECT_NE(out.find("STATS\n"), std::string::npos);
    EXPECT_NE(out.find("Title [label \"Your progress\" #FFFFFF]"), std::string::npos) << out;
    EXPECT_EQ(out.find("INTRO [widget]"), std::string::npos) << "hidden screens are not listed";
    EXPECT_NE(out.find("\nADAPTIVE\nSTATS\n"), std::string::npos) << out;
    EXPECT_NE(out.find("CUSTOM_ENTRY\nship  shape\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Next [sprite #075E80] [button, pressed]"), std::string::npos) << "pressed and tinted";
    EXPECT_TRUE(Run({"release Next"}).empty());
}

// The testers' way in: the corner taps on the account page open the password field, the shipped
// password switches the QA mode on, and the QA log page lists the newest lines first.
TEST_F(ConsoleTest, CornerTapsOnTheAccountPageUnlockTheQAModeAndItsLogPage) {
    ASSERT_TRUE(started_);
    bool ok = false;
    // Zones 0 to 3 (bottom left, top left, top right, bottom right) in pixels from the top left.
    const std::string zone[] = {"tap 5 1275", "tap 5 5", "tap 715 5", "tap 715 1275"};
    std::string out = Run({"disable_qa", "go_to_account_page", zone[1], zone[2], zone[0], zone[3], zone[1],
                           zone[1], zone[2], "get runtime.qa.unlock_input", "frames 2",
                           "type Field not-the-password", "click Unlock", "get env.qa"},
                          &ok);
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out, "True\nFalse\n");
    out = Run({zone[1], zone[2], zone[0], zone[3], zone[1], zone[1], zone[2], "frames 2",
               "type Field lantern-harbour-42", "click Unlock", "get env.qa", "get runtime.qa.unlock_input"},
              &ok);
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out, "True\nFalse\n");

    tavimo::engine::LogWarning("CONSOLE TEST: the newest line");
    out =
        Run({"show_qa True", "change_qa_page log", "frames 2", "show", "show_qa False", "close_account_page"},
            &ok);
    EXPECT_TRUE(ok) << out;
    // The first row under the log's rows, wherever the screens sit in the tree, is the newest line.
    const std::size_t rows = out.find("Rows [widget]\n");
    ASSERT_NE(rows, std::string::npos) << out;
    const std::size_t first = out.find("0 [sprite #1B3344]\n", rows);
    EXPECT_EQ(out.find("Message [label", first),
              out.find("Message [label \"[CCCC00]CONSOLE TEST: the newest line[-]\" #FFFFFF]", first))
        << out;
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("lantern-harbour-42"), std::string::npos) << "the typed password is not logged";
}

// With neither a site nor an authentication address the Sign-in button still answers: the panel
// opens, offers no form and says why.
TEST_F(ConsoleTest, WithoutAccountAddressesSignInOpensThePanelThatSaysItIsNotAvailable) {
    bool ok = false;
    std::string out = Run(
        {"go_to_account_page", "frames 2", "click SignIn", "frames 2", "get runtime.sign_in", "show"}, &ok);
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out.rfind("True\n", 0), 0u) << out;
    EXPECT_NE(out.find("Unavailable [label \"Sign-in is not available in this version.\""), std::string::npos)
        << out;
    EXPECT_EQ(out.find("UserName"), std::string::npos) << out;
    out = Run({"click Cancel", "frames 2", "get runtime.sign_in", "close_account_page"}, &ok);
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out, "False\n");
}

TEST_F(ConsoleTest, FingerLinesThatCannotActFail) {
    for (const char* line :
         {"click Nowhere", "tap 10", "tap 10 x", "drag 1 2 3", "drag 1 2 3 -4", "drag 1 2 3 4 5", "wheel 1 2",
          "wheel 1 2 x", "wheel -1 2 3", "type Brand some text", "press", "dispatch"}) {
        bool ok = true;
        Run({line}, &ok);
        EXPECT_FALSE(ok) << line;
    }
}

// Erasing everything cannot happen by one slip: the row only asks, and a second tap on the same
// spot (a double tap) lands on Cancel.
TEST_F(ConsoleTest, ErasingProgressAsksFirstAndADoubleTapCancels) {
    bool ok = false;
    // The Erase row of the account page, in pixels of the 720 x 1280 screens.
    std::string out = Run({"go_to_account_page", "frames 2", "tap 360 822", "frames 2",
                           "get runtime.show_reset_confirm", "show", "tap 360 822", "frames 2",
                           "get runtime.show_reset_confirm", "get runtime.screen", "close_account_page"},
                          &ok);
    EXPECT_TRUE(ok) << out;
    EXPECT_NE(out.find("True\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Erase [sprite #D6334A] [button]"), std::string::npos) << out;
    EXPECT_NE(out.find("False\nACCOUNT\n"), std::string::npos) << out;
}

TEST_F(ConsoleTest, QuitCommitsPersistedValuesAndEndsTheConsole) {
    bool ok = false;
    Run({"set persist.settings.language es", "frames 2", "quit"}, &ok);
    EXPECT_TRUE(ok);
    tavimo::engine::PreferenceStore reread;
    reread.Open(data_->path() / HeadlessApp::kPreferencesFile);
    EXPECT_NE(reread.GetString("PERSISTENCE").find("persist.settings.language es"), std::string::npos);
    Run({"get env.qa"}, &ok);
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace MERAK::LQ
