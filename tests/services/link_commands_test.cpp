// `tavimo open-link`, `tavimo install-desktop-entry` and the QA mode of the console, run as programs.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/test_folders.h"

namespace {

using tavimo::test::ChildProcess;
using tavimo::test::ProgramRun;
using tavimo::test::TempFolder;
using Arguments = std::vector<std::string>;

// The tavimo program with `folder`/data as its data folder.
Arguments Command(const TempFolder& folder, const Arguments& arguments) {
    // The global options have to stand before the subcommand. Runs given the same folder share one
    // data folder, which is how a link posted by one process reaches a console in another.
    Arguments command = {TAVIMO_BINARY, "--data-dir", (folder / "data").string(), "--assets",
                         tavimo::test::BuiltAssets().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// Waits for the program to end, for at most two minutes, and returns its exit status and both
// output streams.
ProgramRun Tavimo(const TempFolder& folder, const Arguments& arguments,
                  const std::vector<std::string>& environment = {}) {
    return ChildProcess(Command(folder, arguments), environment).Finish(std::chrono::seconds(120));
}

TEST(OpenLink, DeliversALinksParametersIntoARunningConsole) {
    TempFolder folder;
    ChildProcess console(Command(folder, {"console"}), {}, ChildProcess::Input::Pipe);
    ASSERT_TRUE(console.Write("frames 2\n"));
    auto lock = folder / "data" / "links" / "app.lock";
    // The lock file shows that the console has started and is taking links. The wait is at most
    // 400 times 25 ms, or 10 seconds; if it runs out, the check for "not running" below reports
    // the failure.
    for (int i = 0; i < 400 && !std::filesystem::exists(lock); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ProgramRun posted = Tavimo(folder, {"open-link", "tavimo://lesson=7&mode=fast?from=mail"});
    EXPECT_EQ(posted.status, 0) << posted.err;
    // The status alone proves little, because open-link also returns 0 when it stores a link for
    // later.
    EXPECT_EQ(posted.err.find("not running"), std::string::npos) << posted.err;
    // The frames come before the reads because the console takes in a posted link while running
    // frames. The last parameters end at the question mark, so mode is "fast" without the
    // "from=mail" after it.
    ASSERT_TRUE(
        console.Write("frames 5\nget deeplinks.transient.lesson\nget deeplinks.transient.mode\nquit\n"));
    ProgramRun run = console.Finish(std::chrono::seconds(120));
    EXPECT_EQ(run.out, "7\nfast\n") << run.err;
}

TEST(OpenLink, RefusesWhatIsNotATavimoLinkAndKeepsALinkForTheNextStart) {
    TempFolder folder;
    ProgramRun refused = Tavimo(folder, {"open-link", "https://example.org/"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not a Tavimo link"), std::string::npos) << refused.err;
    // With no console running, the link is kept in the data folder and the command still succeeds.
    // The console started next on the same folder picks it up within two frames.
    ProgramRun waiting = Tavimo(folder, {"open-link", "tavimo://lesson=9?"});
    EXPECT_EQ(waiting.status, 0) << waiting.err;
    EXPECT_NE(waiting.err.find("not running"), std::string::npos) << waiting.err;
    ProgramRun started =
        Tavimo(folder, {"console", "-e", "frames 2", "-e", "get deeplinks.transient.lesson"});
    EXPECT_EQ(started.out, "9\n") << started.err;
}

TEST(InstallDesktopEntry, WritesTheEntryWithThisProgramAndTheLinkScheme) {
    TempFolder folder;
    // XDG_DATA_HOME points into the temporary folder, so the test does not write to the desktop
    // entries of the user running it.
    ProgramRun run =
        Tavimo(folder, {"install-desktop-entry"}, {"XDG_DATA_HOME=" + (folder / "xdg").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string entry = tavimo::test::ReadFile(folder / "xdg" / "applications" / "tavimo.desktop");
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/tavimo;"), std::string::npos) << entry;
    // The entry holds the program's path with symbolic links resolved, so the expected path is
    // resolved in the same way. The data folder is written into the command too, so that a clicked
    // link, put in place of %u, reaches the same folder.
    std::string program = std::filesystem::canonical(TAVIMO_BINARY).string();
    EXPECT_NE(entry.find("Exec=\"" + program + "\" --data-dir \"" +
                         std::filesystem::absolute(folder / "data").string() + "\" open-link %u\n"),
              std::string::npos)
        << entry;
}

TEST(QAConsole, TheEnvironmentSwitchOpensTheQAPagesAndTheirLog) {
    TempFolder folder;
    // The commands run in the order given, so the page is changed after the QA view is opened. The
    // final "?" prints its text with each #[key]# replaced by its value, which puts all three
    // results on one line.
    ProgramRun run =
        Tavimo(folder, {"--env", "qa=True", "console", "-e", "show_qa True", "-e", "change_qa_page log", "-e",
                        "? #[env.qa]# #[runtime.show_qa]# #[runtime.qa.page]#"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "True True log\n") << run.err;
}

} // namespace
