/*
 * Checks which addresses count as web addresses and how they are handed to the external opener. A
 * shell script stands in for the opener and records its arguments in a file, which the test then
 * compares with the address it passed in.
 */
#include "engine/url_opener.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "services/custom_tabs.h"
#include "support/test_folders.h"

namespace MERAK::LQ {
namespace {

TEST(UrlOpener, OnlyAbsoluteWebAddressesCount) {
    for (const char* good : {"https://example.org/", "http://example.org", "HTTPS://example.org/a?b=c#d",
                             "https://user@example.org:8443/x"}) {
        EXPECT_TRUE(tavimo::engine::IsWebAddress(good)) << good;
    }
    for (const char* bad : {"", "example.org", "file:///etc/passwd", "javascript:alert(1)", "https://",
                            "https:///path", "https://a b.org/", "https://example.org/\n--help",
                            "ftp://example.org/", "-https://example.org", "tavimo://x"}) {
        EXPECT_FALSE(tavimo::engine::IsWebAddress(bad)) << bad;
    }
}

TEST(UrlOpener, RunsTheOpenerWithTheAddressAsItsOnlyArgumentAndRefusesOtherSchemes) {
    tavimo::test::TempFolder folder;
    auto script = folder / "opener.sh";
    auto record = folder / "argv.txt";
    // Each argument is written in its own brackets, so an address split in two would show up as
    // two pairs.
    tavimo::test::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" +
                                        record.string() + "'\n");
    chmod(script.c_str(), 0700);
    tavimo::engine::UrlOpener::Instance().SetProgram(script.string());
    // Contains characters a shell would act on; they must arrive unchanged.
    const std::string address = "https://example.org/a?x=$(touch%20pwned)&y=`id`;z";
    ASSERT_TRUE(CustomTabs::OpenURL(address));
    // The opener runs on its own, so the test waits up to 2 s (200 times 10 ms).
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The redirection creates the file before anything is written to it, hence a second wait for
    // content.
    for (int i = 0; i < 200 && tavimo::test::ReadFile(record).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(tavimo::test::ReadFile(record), "[" + address + "]");
    std::filesystem::remove(record);
    EXPECT_FALSE(CustomTabs::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(CustomTabs::OpenURL("mailto:someone@example.org"));
    // Gives an opener started by mistake time to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(record));
    // The opener is shared by the whole process, so later tests must not inherit the script.
    tavimo::engine::UrlOpener::Instance().SetProgram("xdg-open");
}

} // namespace
} // namespace MERAK::LQ
