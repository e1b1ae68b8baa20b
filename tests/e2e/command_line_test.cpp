// The `tavimo` program as a person meets it on the command line: exit statuses, messages and the
// ends of runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_folders.h"

namespace tavimo {
namespace {

using test::ProgramRun;
using test::RunProgram;

std::string Assets() {
    return test::BuiltAssets().string();
}

TEST(CommandLineTest, EveryFailedStartUpEndsTheProcessWithStatusOne) {
    test::TempFolder data;
    const std::string folder = data.path().string();
    const std::vector<std::vector<std::string>> runs = {
        {"--assets", "no-such-folder", "--data-dir", folder, "stats"},
        {"--assets", "no-such-folder", "--data-dir", folder, "practise", "hello", "--say"},
        {"--assets", "no-such-folder", "--data-dir", folder, "console", "-e", "get k"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[4]);
        // Five runs each, as a hang on the way out showed in most runs but not all.
        for (int attempt = 0; attempt < 5; ++attempt) {
            ProgramRun run = RunProgram(TAVIMO_BINARY, args, 30.0);
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.status, 1) << run.err;
        }
    }
}

// A display named but not answering must end the window mode with a reason: SDL's fallback would
// otherwise draw into memory, and the app would run on with a window nobody can see.
TEST(CommandLineTest, AWindowWithoutADisplayThatAnswersEndsWithTheReason) {
    test::TempFolder data;
    test::ChildProcess app({TAVIMO_BINARY, "--assets", Assets(), "--data-dir", data.path().string()},
                           {"DISPLAY=:64999", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(app.Started());
    ProgramRun run = app.Finish(std::chrono::seconds(60));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot open a window: no display answers at DISPLAY=:64999"), std::string::npos)
        << run.err;
}

// Progress that cannot be saved must not be reported as a success: the run stops before recording.
TEST(CommandLineTest, ADataFolderThatCannotHoldFilesIsAnErrorBeforeRecording) {
    test::TempFolder scratch;
    test::WriteFile(scratch / "a-file", "not a folder");
    struct Case {
        std::string folder;
        std::string message;
    };
    const std::vector<Case> cases = {
        {(scratch / "a-file").string(), "cannot be created"},
        {(scratch / "a-file" / "below").string(), "cannot be created"},
        {"/proc", "is not writable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ProgramRun run = RunProgram(
            TAVIMO_BINARY, {"--assets", Assets(), "--data-dir", c.folder, "practise", "hello", "--say"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("the data folder " + c.folder + " " + c.message), std::string::npos)
            << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// Standard error is a pipe here: no bar frames, one closing line, and nothing for nothing to do.
TEST(CommandLineTest, ProgressOffATerminalIsOneLineAtTheEnd) {
    test::TempFolder data;
    const std::vector<std::string> args = {"--assets",           Assets(),  "--data-dir",
                                           data.path().string(), "content", "audio"};
    ProgramRun first = RunProgram(TAVIMO_BINARY, args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
    EXPECT_NE(first.err.find(" done in "), std::string::npos) << first.err;
    ProgramRun again = RunProgram(TAVIMO_BINARY, args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_NE(again.out.find("0 sounds to make"), std::string::npos) << again.out;
}

TEST(CommandLineTest, UsageErrorsExitWithTwoAndSayWhatWasMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"practice", "hello", "--say"}, "unknown command \"practice\"; did you mean \"practise\"?"},
        {{"stat"}, "did you mean \"stats\"?"},
        {{"voice-sever"}, "did you mean \"voice-server\"?"},
        {{"xyzzy"}, "xyzzy"},
        {{"practise"}, "TEXT is required"},
        {{"practise", "hello"}, "choose exactly one of --wav FILE, --say and --mic"},
        {{"practise", "hello", "--say", "--mic"}, "choose exactly one of --wav FILE, --say and --mic"},
        {{"--env", "voiceServer", "stats"}, "KEY=VALUE"},
        {{"stats", "--no-such-option"}, "--no-such-option"},
        // The window's options, given with a command, would be dropped without a word.
        {{"--size", "10x10", "screenshot", "shot.png"},
         "--size: shapes the window, which \"screenshot\" does not open; put it after \"screenshot\""},
        {{"next", "--screen", "STATS"}, "--screen: shapes the window, which \"next\" does not open\n"},
    };
    test::TempFolder data;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--assets", Assets(), "--data-dir", data.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.front());
        ProgramRun run = RunProgram(TAVIMO_BINARY, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists("shot.png"));
}

TEST(CommandLineTest, VersionAndHelpExitWithZero) {
    ProgramRun version = RunProgram(TAVIMO_BINARY, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tavimo ", 0), 0u) << version.out;
    ProgramRun help = RunProgram(TAVIMO_BINARY, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("practise"), std::string::npos);
}

TEST(CommandLineTest, AnEnvKeyNothingReadsIsWarnedOfAndStillApplied) {
    test::TempFolder data;
    ProgramRun run = RunProgram(TAVIMO_BINARY, {"--assets", Assets(), "--data-dir", data.path().string(),
                                                "--env", "voiceSever=http://127.0.0.1:1", "--env",
                                                "staging=true", "--env", "interface_language=ar", "--env",
                                                "analytics_url=", "console", "-e", "get env.voiceSever"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("http://127.0.0.1:1"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("env.voiceSever is not a key the app reads; did you mean env.voiceServer?"),
              std::string::npos)
        << run.err;
    // Keys the services and localisation read are known too, set in the file or not.
    for (const char* known : {"env.staging", "env.interface_language", "env.analytics_url"})
        EXPECT_EQ(run.err.find(known), std::string::npos) << known << "\n" << run.err;

    ProgramRun practise = RunProgram(TAVIMO_BINARY, {"--assets", Assets(), "--data-dir", data.path().string(),
                                                     "--env", "voiceSever=x", "practise", "?!", "--say"});
    EXPECT_EQ(practise.status, 1);
    EXPECT_NE(practise.err.find("env.voiceSever is not a key the app reads"), std::string::npos)
        << practise.err;
}

// A screen the scenes do not have would draw the default screen, as if the state asked for were broken.
TEST(CommandLineTest, AScreenOrOverlayTheScenesDoNotHaveIsNamedWithTheOnesThereAre) {
    test::TempFolder data;
    const test::TempFolder pictures;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--screen", "MAIN"}, 1, "there is no screen \"MAIN\"; the screens are INTRO, WELCOME, ADAPTIVE"},
        {{"--overlay", "words"},
         1,
         "there is no overlay \"words\"; the overlays are NONE, WORD, TRANSLATION"},
        {{"--screen", "stats", "--overlay", "Word"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--assets", Assets(), "--data-dir", data.path().string(),
                                         "screenshot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back((pictures / "shot.png").string());
        SCOPED_TRACE(c.args.back());
        ProgramRun run = RunProgram(TAVIMO_BINARY, args, 120.0);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        if (!c.message.empty()) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        }
    }
}

} // namespace
} // namespace tavimo
