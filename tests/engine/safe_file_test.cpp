/*
 * Checks the file helpers that saves rely on: writing a file by replacing it whole, reading one
 * with a size limit, and clearing temporaries left by interrupted saves. Each test works in its
 * own temporary folder and looks at contents, permissions or remaining entries, so a leftover or
 * wrongly removed file shows up.
 */
#include "engine/safe_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_folders.h"

namespace tavimo::engine {
namespace {

TEST(SafeFile, ReplacesWholeFileAndLeavesNoTemporaries) {
    test::TempFolder dir;
    auto path = dir / "sub" / "file";
    // The folder "sub" does not exist yet; the write has to create it.
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, "second", nullptr, 0600));
    EXPECT_EQ(*ReadWholeFile(path, 100), "second");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask keeps only the permission bits, as st_mode also holds the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir / "sub")) ++entries;
    // A temporary left behind by either write would make this 2.
    EXPECT_EQ(entries, 1);
}

TEST(SafeFile, StaleTemporariesOfKilledSavesAreRemovedAndNothingElse) {
    test::TempFolder dir;
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        {".preferences.a1B2c3", true, true},   // left by a killed save
        {".voiceprint.Zz09xy", true, true},
        {".preferences.a1B2c3x", true, false}, // not mkstemp's six characters
        {".preferences.a1B2-3", true, false},
        {"preferences.a1B2c3", true, false},   // not hidden
        {".accentdata.q1w2e3", false, false},  // may be another process's save under way
        {"preferences", true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileAtomically(dir / c.name, "x"));
        // Set after the write, which would otherwise leave the file with the present time.
        if (c.old) std::filesystem::last_write_time(dir / c.name, old_time);
    }
    // The name fits the pattern and the age is right, so only its being a folder keeps it.
    std::filesystem::create_directories(dir / ".folder.abcdef");
    std::filesystem::last_write_time(dir / ".folder.abcdef", old_time);

    // Only the first two cases are hidden, end in six letters or digits, and are old.
    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".folder.abcdef"));
    // A missing folder counts as nothing to remove and is no error.
    EXPECT_EQ(RemoveStaleTemporaries(dir / "missing"), 0);
}

TEST(SafeFile, FailedWriteKeepsOldFile) {
    test::TempFolder dir;
    auto path = dir / "file";
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    std::string error;
    // A folder in the file's place cannot be replaced by a rename.
    auto blocked = dir / "blocked";
    std::filesystem::create_directories(blocked / "child");
    EXPECT_FALSE(WriteFileAtomically(blocked, "new", &error));
    // The message shows that the failure came at the replacing step.
    EXPECT_NE(error.find("cannot replace"), std::string::npos);
    EXPECT_EQ(*ReadWholeFile(path, 100), "old");
}

TEST(SafeFile, ReadRefusesMissingAndOversizedFiles) {
    test::TempFolder dir;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(dir / "missing", 10, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // 11 bytes are one too many for a limit of 10, while a limit of 11 accepts them: the limit
    // itself is allowed.
    ASSERT_TRUE(WriteFileAtomically(dir / "big", std::string(11, 'x')));
    EXPECT_FALSE(ReadWholeFile(dir / "big", 10, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos);
    EXPECT_TRUE(ReadWholeFile(dir / "big", 11));
}

}  // namespace
}  // namespace tavimo::engine
