// `tavimo open-link`, `tavimo install-desktop-entry` and the QA mode of the console, run as programs.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_folders.h"

namespace {

using tavimo::test::TempFolder;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The tavimo program with `folder`/data as its data folder; arguments are single-quoted by the caller.
std::string Command(const TempFolder& folder, const std::string& arguments) {
    return std::string("'") + TAVIMO_BINARY + "' --data-dir '" + (folder / "data").string() + "' --assets '" +
           tavimo::test::BuiltAssets().string() + "' " + arguments;
}

ProgramRun Tavimo(const TempFolder& folder, const std::string& arguments,
                  const std::string& environment = "") {
    std::string errFile = (folder / "stderr.txt").string();
    ProgramRun run;
    FILE* pipe =
        popen((environment + " " + Command(folder, arguments) + " 2>'" + errFile + "'").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = tavimo::test::ReadFile(errFile);
    return run;
}

TEST(OpenLink, DeliversALinksParametersIntoARunningConsole) {
    TempFolder folder;
    std::string outFile = (folder / "console.txt").string();
    FILE* console = popen((Command(folder, "console") + " >'" + outFile + "' 2>/dev/null").c_str(), "w");
    ASSERT_NE(console, nullptr);
    std::fputs("frames 2\n", console);
    std::fflush(console);
    auto lock = folder / "data" / "links" / "app.lock";
    for (int i = 0; i < 400 && !std::filesystem::exists(lock); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ProgramRun posted = Tavimo(folder, "open-link 'tavimo://lesson=7&mode=fast?from=mail'");
    EXPECT_EQ(posted.status, 0) << posted.err;
    EXPECT_EQ(posted.err.find("not running"), std::string::npos) << posted.err;
    std::fputs("frames 5\nget deeplinks.transient.lesson\nget deeplinks.transient.mode\nquit\n", console);
    pclose(console);
    EXPECT_EQ(tavimo::test::ReadFile(outFile), "7\nfast\n");
}

TEST(OpenLink, RefusesWhatIsNotATavimoLinkAndKeepsALinkForTheNextStart) {
    TempFolder folder;
    ProgramRun refused = Tavimo(folder, "open-link 'https://example.org/'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("not a Tavimo link"), std::string::npos) << refused.err;
    ProgramRun waiting = Tavimo(folder, "open-link 'tavimo://lesson=9?'");
    EXPECT_EQ(waiting.status, 0) << waiting.err;
    EXPECT_NE(waiting.err.find("not running"), std::string::npos) << waiting.err;
    ProgramRun started = Tavimo(folder, "console -e 'frames 2' -e 'get deeplinks.transient.lesson'");
    EXPECT_EQ(started.out, "9\n") << started.err;
}

TEST(InstallDesktopEntry, WritesTheEntryWithThisProgramAndTheLinkScheme) {
    TempFolder folder;
    ProgramRun run =
        Tavimo(folder, "install-desktop-entry", "XDG_DATA_HOME='" + (folder / "xdg").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string entry = tavimo::test::ReadFile(folder / "xdg" / "applications" / "tavimo.desktop");
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/tavimo;"), std::string::npos) << entry;
    std::string program = std::filesystem::canonical(TAVIMO_BINARY).string();
    EXPECT_NE(entry.find("Exec=\"" + program + "\" --data-dir \"" +
                         std::filesystem::absolute(folder / "data").string() + "\" open-link %u\n"),
              std::string::npos)
        << entry;
}

TEST(QAConsole, TheEnvironmentSwitchOpensTheQAPagesAndTheirLog) {
    TempFolder folder;
    ProgramRun run = Tavimo(folder, "--env qa=True console -e 'show_qa True' -e 'change_qa_page log' "
                                    "-e '? #[env.qa]# #[runtime.show_qa]# #[runtime.qa.page]#'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "True True log\n") << run.err;
}

} // namespace
