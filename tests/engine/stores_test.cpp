/*
 * Checks the two stores that keep values in JSON files: PreferenceStore for typed settings,
 * written on Save, and SecretStore for secrets, written by each Set or Erase. Most tests fill one
 * store and open the same file with a second, so what is compared has really been through the
 * disk. Files that cannot be used must be logged and set aside under another name, not
 * overwritten. For secrets the tests also check that files are open to their owner only and that
 * no value reaches the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/preference_store.h"
#include "engine/secret_store.h"
#include "support/test_folders.h"

namespace tavimo::engine {
namespace {

// Collects log lines so a test can check what was (and was not) logged.
class LogCapture {
public:
    LogCapture() {
        // The receiver captures this object, so it must be removed before the lines it writes to
        // are gone; the destructor does that.
        handle_ = AddLogReceiver([this](LogType, const std::string& line) { lines_.push_back(line); });
    }
    ~LogCapture() { RemoveLogReceiver(handle_); }
    std::string All() const {
        std::string all;
        for (const auto& line : lines_)
            all += line + "\n";
        return all;
    }

private:
    int handle_ = 0;
    std::vector<std::string> lines_;
};

TEST(PreferenceStore, RoundTripsTypedValuesThroughTheFile) {
    test::TempFolder dir;
    auto file = dir / "data" / "preferences.json";
    PreferenceStore store;
    store.Open(file);
    EXPECT_FALSE(store.HasKey("PERSISTENCE"));
    // Tab, line break and quotes need escaping in JSON, and the last character takes two bytes in
    // UTF-8.
    store.SetString("PERSISTENCE", "a\tb\n\"quoted\" \xc3\xa9");
    // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int.
    store.SetInt("count", -2147483647 - 1);
    // The explicit length keeps the zero byte in the middle from ending the string.
    store.SetString("raw", std::string("\xff\x00\xc3", 3)); // not UTF-8: kept byte for byte
    store.SetInt("gone", 1);
    store.DeleteKey("gone");
    // Also has to create the "data" folder, which does not exist yet.
    ASSERT_TRUE(store.Save());

    PreferenceStore reloaded;
    reloaded.Open(file);
    EXPECT_EQ(reloaded.GetString("PERSISTENCE"), "a\tb\n\"quoted\" \xc3\xa9");
    EXPECT_EQ(reloaded.GetInt("count"), -2147483647 - 1);
    EXPECT_EQ(reloaded.GetString("raw"), std::string("\xff\x00\xc3", 3));
    EXPECT_FALSE(reloaded.HasKey("gone"));
    // A key holds one type: the other typed read gives the fallback, and setting replaces the type.
    EXPECT_EQ(reloaded.GetInt("PERSISTENCE", 7), 7);
    EXPECT_EQ(reloaded.GetString("count", "none"), "none");
    reloaded.SetInt("PERSISTENCE", 3);
    // The text is gone once an int is stored under the key, so the fallback comes back.
    EXPECT_EQ(reloaded.GetString("PERSISTENCE", "x"), "x");
    EXPECT_EQ(reloaded.GetInt("PERSISTENCE"), 3);
    reloaded.DeleteAll();
    EXPECT_FALSE(reloaded.HasKey("count"));
}

TEST(PreferenceStore, BadFilesGiveAnEmptyStoreAndAreSetAsideNotOverwritten) {
    // Each entry breaks the format in its own way, from no content and a wrong outer type to a
    // wrong version or value. 4294967296 is 2 to the 32nd, which would turn into 0 if it were cut
    // to 32 bits. The last one nests 100000 lists, enough to exhaust the stack of a parser that
    // recurses without a limit.
    const std::vector<std::string> bad = {
        "",
        "{",
        "[]",
        R"({"format":"other","version":1,"entries":{}})",
        R"({"format":1,"version":1,"entries":{}})",
        R"({"format":"tavimo-preferences","version":2,"entries":{}})",
        R"({"format":"tavimo-preferences","version":1,"entries":[]})",
        R"({"format":"tavimo-preferences","version":1,"entries":{"k":{"int":4294967296}}})",
        R"({"format":"tavimo-preferences","version":1,"entries":{"k":{"int":1.5}}})",
        R"({"format":"tavimo-preferences","version":1,"entries":{"k":{"text":"a","int":1}}})",
        R"({"format":"tavimo-preferences","version":1,"entries":{"k":{"text":[[[[[]]]]]}}})",
        R"({"format":"tavimo-preferences","version":1,"entries":{"k":{"bytes":"not base64"}}})",
        std::string(100000, '['),
    };
    test::TempFolder dir;
    for (const auto& bytes : bad) {
        // Cut to 80 characters because the last case is 100000 long.
        SCOPED_TRACE(bytes.substr(0, 80));
        test::WriteFile(dir / "prefs", bytes);
        PreferenceStore store;
        // Set before Open, to show that opening drops what was in memory even when the file is of
        // no use.
        store.SetString("stale", "x");
        // A new capture for each file, so a message about an earlier one cannot satisfy the
        // checks.
        LogCapture log;
        store.Open(dir / "prefs");
        EXPECT_FALSE(store.HasKey("stale"));
        EXPECT_FALSE(store.HasKey("k"));
        EXPECT_NE(log.All().find("Preferences: " + (dir / "prefs").string() + " cannot be used"),
                  std::string::npos);
        EXPECT_NE(log.All().find("it was kept as " + (dir / "prefs").string() + ".unreadable-"),
                  std::string::npos);
        // The next save writes a new file and leaves the one set aside as it was.
        store.SetInt("k", 1);
        ASSERT_TRUE(store.Save());
        PreferenceStore reloaded;
        reloaded.Open(dir / "prefs");
        EXPECT_EQ(reloaded.GetInt("k"), 1);
        // Exactly one file was set aside, with its bytes unchanged.
        EXPECT_EQ(test::SetAsideContents(dir / "prefs"), std::multiset<std::string>{bytes});
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            // Clears the files set aside in this round; otherwise the next round would find more
            // than its own.
            if (entry.path().filename() != "prefs") std::filesystem::remove(entry.path());
        }
    }
}

TEST(PreferenceStore, SaveWithoutFileOrIntoAFolderFails) {
    test::TempFolder dir;
    PreferenceStore store;
    // Without an Open there is no path to write to.
    EXPECT_FALSE(store.Save());
    // A folder that is not empty stands where the file should go, so it cannot be replaced.
    std::filesystem::create_directories(dir / "prefs" / "child");
    store.Open(dir / "prefs");
    store.SetInt("k", 1);
    EXPECT_FALSE(store.Save());
}

TEST(SecretStore, KeepsSecretsOwnerOnlyAndOutOfTheLog) {
    test::TempFolder dir;
    auto file = dir / "secrets.json";
    LogCapture log;
    SecretStore store;
    store.Open(file);
    EXPECT_FALSE(store.Get("token"));
    ASSERT_TRUE(store.Set("token", "s3cr3t-value"));
    ASSERT_TRUE(store.Set("other", "second"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SecretStore reloaded;
    reloaded.Open(file);
    EXPECT_EQ(reloaded.Get("token"), "s3cr3t-value");
    ASSERT_TRUE(reloaded.Erase("token"));
    // Erasing a key that is not there counts as success.
    EXPECT_TRUE(reloaded.Erase("never-there"));
    EXPECT_FALSE(reloaded.Set("other", "\xff")); // refused rather than saved altered
    // The refused Set left the earlier value in place.
    EXPECT_EQ(reloaded.Get("other"), "second");
    SecretStore again;
    again.Open(file);
    // A third store reads the file again, which shows that the erase was saved and not only made
    // in memory.
    EXPECT_FALSE(again.Get("token"));
    EXPECT_EQ(again.Get("other"), "second");

    // A bad file names the key at most, never a value.
    test::WriteFile(file, R"({"format":"tavimo-secrets","version":1,"secrets":{"a":"s3cr3t-value","b":5}})");
    again.Open(file);
    // The number under "b" spoils the whole file, so even the well-formed "a" is not loaded.
    EXPECT_FALSE(again.Get("a"));
    test::WriteFile(file, R"({"format":["tavimo-secrets"],"version":1,"secrets":{}})");
    again.Open(file);
    // The capture was started before the first store, so this covers every step of the test.
    EXPECT_EQ(log.All().find("s3cr3t-value"), std::string::npos);
    EXPECT_NE(log.All().find("Secrets: " + file.string() + " cannot be used"), std::string::npos);
    // Both bad files are kept, each under its own name, still for their owner's eyes only.
    EXPECT_EQ(test::SetAsideContents(file).size(), 2u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
}

TEST(SecretStore, TightensAWorldReadableFileAndKeepsMemoryWhenSaveFails) {
    test::TempFolder dir;
    auto file = dir / "secrets.json";
    test::WriteFile(file, R"({"format":"tavimo-secrets","version":1,"secrets":{"token":"t"}})");
    // Set explicitly, so that the test does not depend on the process's umask.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    SecretStore store;
    store.Open(file);
    EXPECT_EQ(store.Get("token"), "t");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Opening alone narrows the permissions; nothing has been saved.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::filesystem::create_directories(dir / "blocked" / "child");
    SecretStore blocked;
    blocked.Open(dir / "blocked");
    EXPECT_FALSE(blocked.Set("token", "t"));
    // A Set that could not be saved is not kept in memory either, so the store never offers a
    // secret that the file lacks.
    EXPECT_FALSE(blocked.Get("token"));
}

} // namespace
} // namespace tavimo::engine
