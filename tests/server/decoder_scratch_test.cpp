#include "server/phone_decoder.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_folders.h"

namespace tavimo::server {
namespace {

namespace fs = std::filesystem;

// The temporary folder is `folder` while the object lives.
class TemporaryFolderIs {
public:
    explicit TemporaryFolderIs(const fs::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderIs() {
        if (old_.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", old_.c_str(), 1);
        }
    }

private:
    std::string old_;
};

// Servers of older versions left their score-log folders (and older ones a dictionary file) when
// killed; the next start clears what no live decoder holds, and leaves alone what one does.
TEST(DecoderScratchTest, WhatDeadDecodersLeftIsClearedAndLiveOnesKeepTheirs) {
    test::TempFolder temporary;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name :
         {"tavimo-scores-dead01", "tavimo-scores-live01", "tavimo-scores-new001", "other-folder"}) {
        fs::create_directory(temporary / name);
        test::WriteFile(temporary / name / "log.sen", "x");
        if (std::string(name) != "tavimo-scores-new001") fs::last_write_time(temporary / name, old);
    }
    test::WriteFile(temporary / "tavimo-phones-abc123", "AA AA\n");
    const int held = open((temporary / "tavimo-scores-live01").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    {
        const TemporaryFolderIs here(temporary.path());
        RemoveStaleDecoderScratch();
    }
    close(held);
    EXPECT_FALSE(fs::exists(temporary / "tavimo-scores-dead01"));
    EXPECT_FALSE(fs::exists(temporary / "tavimo-phones-abc123"));
    EXPECT_TRUE(fs::exists(temporary / "tavimo-scores-live01" / "log.sen")) << "a live decoder's folder";
    EXPECT_TRUE(fs::exists(temporary / "tavimo-scores-new001"))
        << "a folder its maker may not have locked yet";
    EXPECT_TRUE(fs::exists(temporary / "other-folder"));
}

// A decoder writes nothing to the temporary folder: its dictionary and its scores stay in memory.
TEST(DecoderScratchTest, ADecoderWritesNothingToTheTemporaryFolder) {
    if (!fs::exists(fs::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef"))
        GTEST_SKIP() << "no acoustic model in " << TAVIMO_SPHINX_MODEL_DIR;
    test::TempFolder temporary;
    const TemporaryFolderIs here(temporary.path());
    PhoneDecoder decoder(TAVIMO_SPHINX_MODEL_DIR);
    decoder.Listen(std::vector<std::int16_t>(16000, 100));
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

} // namespace
} // namespace tavimo::server
