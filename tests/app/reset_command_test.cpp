/*
 * Runs a whole app without a display on a temporary data folder, creates progress through console
 * lines, then issues the reset command and looks at what is left on disk. Console lines must run
 * in order, since the reset has something to erase only after the earlier ones.
 */
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "accents/voice_print.h"
#include "app/console.h"
#include "app/headless_app.h"
#include "engine/preference_store.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

// Erasing all progress: the settings, the learner's files and the device store go, and the app quits.
TEST(ResetCommandTest, ErasesProgressAndQuits) {
    tavimo::test::TempFolder data;
    HeadlessApp app(AppOptions{tavimo::test::BuiltAssets(), data.path(), {}, false});
    ASSERT_TRUE(app.Start());
    std::ostringstream out;
    Console console(app, out);
    int line = 0;
    for (const char* text :
         {"set persist.settings.language es", "set persist.intro.complete True", "frames 2", "pause"})
        ASSERT_TRUE(console.RunLine(text, ++line)) << text;
    ASSERT_TRUE(VoicePrint::Save());
    // Confirms the file is there first; otherwise its absence after the reset would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(data / "voiceprint"));

    EXPECT_TRUE(console.RunLine("reset", ++line));
    EXPECT_TRUE(app.Quitted());
    EXPECT_FALSE(std::filesystem::exists(data / "voiceprint"));
    EXPECT_FALSE(std::filesystem::exists(data / "accentdata"));
    // A second store reads the file afresh, so the checks see what is on disk and not the app's
    // memory.
    tavimo::engine::PreferenceStore reread;
    reread.Open(data / HeadlessApp::kPreferencesFile);
    EXPECT_EQ(reread.GetString("PERSISTENCE").find("persist.settings.language es"), std::string::npos);
    EXPECT_EQ(reread.GetString("PERSISTENCE").find("persist.intro.complete True"), std::string::npos);
}

} // namespace
} // namespace MERAK::LQ
