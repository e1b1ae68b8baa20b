/*
 * Checks which addresses the app agrees to open, how query strings are put together, and how an
 * address reaches the desktop's opener program. Most tests replace the opener with a lambda that
 * collects addresses, so nothing is launched; the last one starts a real child process from a
 * small script. The opener is shared by the process, so each test that sets it ends by setting
 * nullptr.
 */
#include "app/native_url_handler.h"

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/command_list.h"
#include "app/url_helpers.h"
#include "engine/url_opener.h"
#include "model/globals.h"
#include "shells/shell.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;

// An address needs an http or https scheme in either letter case, a host that is not empty, and no
// blank or line break anywhere, not even in front.
TEST(NativeUrlHandlerTest, OnlyAbsoluteWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://tavimo.example/privacy", true},
        {"HTTP://tavimo.example", true},
        {"http://host:8080/a?b=c#d", true},
        {"", false},
        {"tavimo.example/privacy", false},
        {"https://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:help@tavimo.example", false},
        {"https://tavimo.example/a b", false},
        {"https://tavimo.example/\n--new-window", false},
        {" https://tavimo.example", false},
    };
    std::vector<std::string> opened;
    NativeUrlHandler::SetOpener([&](const std::string& url) { opened.push_back(url); });
    for (const Case& c : cases) {
        opened.clear();
        NativeUrlHandler::OpenURL(c.url);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    }
    NativeUrlHandler::SetOpener(nullptr);
}

// The first parameter is joined with "?" unless the address already has a query, in which case "&"
// is used: "go?lang=en" plus "app=tavimo" gives "go?lang=en&app=tavimo". Linux has no platform
// name and yields an empty string.
TEST(NativeUrlHandlerTest, QueryStringsJoinWithQuestionMarkOrAmpersand) {
    EXPECT_EQ(Util::CreateURLWithQueryString("https://a.example/go", {"app=tavimo", "action=register"}),
              "https://a.example/go?app=tavimo&action=register");
    EXPECT_EQ(Util::CreateURLWithQueryString("https://a.example/go?lang=en", {"app=tavimo"}),
              "https://a.example/go?lang=en&app=tavimo");
    EXPECT_EQ(Util::GetCurrentPlatformString(RuntimePlatform::Android), "android");
    EXPECT_EQ(Util::GetCurrentPlatformString(RuntimePlatform::IPhone), "ios");
    EXPECT_EQ(Util::GetCurrentPlatformString(RuntimePlatform::MacOS), "mac");
    EXPECT_EQ(Util::GetCurrentPlatformString(RuntimePlatform::Windows), "windows");
    EXPECT_EQ(Util::GetCurrentPlatformString(RuntimePlatform::Linux), "");
}

TEST(NativeUrlHandlerTest, AccountCommandsOpenTheSitePagesFromTheSettings) {
    Common::Shells::Shell::RegisterAll(Commands::CommandList());
    std::vector<std::string> opened;
    NativeUrlHandler::SetOpener([&](const std::string& url) { opened.push_back(url); });
    // Already carries a query, so the commands must add their parameters with "&".
    Globals::Instance().Set("env.site_action_url", "https://site.example/action?from=app");
    Globals::Instance().Set("env.forgot_password_url", "https://site.example/forgot");
    Globals::Instance().Set("env.privacy_policy_url", "https://site.example/privacy");
    // An empty setting opens nothing, which is why five commands give only four addresses.
    Globals::Instance().Set("env.terms_of_service_url", "");
    for (const char* line :
         {"create_account", "manage_account", "forgot_password", "show_privacy_policy", "show_tos"})
        Common::Shells::Shell::RunInNewShell(line);
    // Worked out at run time, because the name depends on the system running the test.
    const std::string platform = "platform=" + Util::GetCurrentPlatformString();
    EXPECT_THAT(opened,
                ::testing::ElementsAre(
                    "https://site.example/action?from=app&app=tavimo&" + platform + "&action=register",
                    "https://site.example/action?from=app&app=tavimo&" + platform + "&action=manage",
                    "https://site.example/forgot", "https://site.example/privacy"));
    NativeUrlHandler::SetOpener(nullptr);
}

// The desktop opener hands the address over as one argument: nothing in it reaches a shell.
TEST(NativeUrlHandlerTest, TheDesktopOpenerPassesTheAddressAsOneArgument) {
    tavimo::test::TempFolder folder;
    const std::filesystem::path opener = folder / "fake-xdg-open";
    const std::filesystem::path record = folder / "arguments";
    // The script writes the argument count and then each argument, each followed by "|". One
    // intact argument therefore reads "1|address|"; an address split in two would start with "2|".
    tavimo::test::WriteFile(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.string() + "'\n");
    // The script can only be started as a program with execute permission.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    tavimo::engine::UrlOpener::Instance().SetProgram(opener.string());
    NativeUrlHandler::UseDesktopOpener();
    // Holds characters a shell would act on, such as "$(", a backquote, "&" and ";", so any shell
    // on the way would alter the recorded text.
    const std::string url = "https://site.example/?q=$(touch%20pwned)&a=`id`;echo";
    NativeUrlHandler::OpenURL(url);
    int status = 0;
    // Waits for the script to end, since its record is read next. The -1 accepts any child, so no
    // other child process may be running here.
    ASSERT_GT(waitpid(-1, &status, 0), 0);
    NativeUrlHandler::SetOpener(nullptr);

    EXPECT_EQ(tavimo::test::ReadFile(record), "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

} // namespace
} // namespace MERAK::LQ
