/*
 * Checks how Resources finds files below its root by a name without extension, and how the assets
 * and data folders are chosen. The lookup tests build small folder trees in which several files
 * compete for one name, or in which the wanted file lies just outside the root. The folder test
 * sets environment variables through a guard that puts the old values back.
 */
#include "engine/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/folders.h"
#include "support/test_folders.h"

namespace tavimo::engine {
namespace {

TEST(Resources, LoadsTextByNameWithExtensionsInOrder) {
    test::TempFolder dir;
    // The bare name and "env.txt" both exist, and the bare name is tried first.
    test::WriteFile(dir / "env", "plain");
    test::WriteFile(dir / "env.txt", "txt");
    std::filesystem::create_directories(dir / "Generated" / "lessons"); // a folder is not a resource
    test::WriteFile(dir / "Generated" / "lessons.tsv", "tsv");
    test::WriteFile(dir / "Generated" / "lessons.json", "json");
    test::WriteFile(dir / "clip.ogg", "");
    test::WriteFile(dir / "clip.flac", "");
    Resources resources;
    resources.SetRoot(dir.path());
    EXPECT_EQ(resources.Root(), dir.path());
    EXPECT_EQ(resources.LoadText("env"), "plain");
    EXPECT_EQ(resources.LoadText("Generated/lessons"), "tsv");
    EXPECT_FALSE(resources.LoadText("missing"));
    // The caller's order decides: there is no .wav, and .ogg is listed before .flac.
    EXPECT_EQ(resources.Find("clip", {".wav", ".ogg", ".flac"}), dir / "clip.ogg");
    EXPECT_FALSE(resources.Find("clip", {".wav"}));
}

TEST(Resources, RefusesNamesOutsideTheRoot) {
    test::TempFolder dir;
    // The file really exists one level above the root, so "../secret" is refused for where it
    // leads and not because nothing is there.
    test::WriteFile(dir / "secret.txt", "outside");
    std::filesystem::create_directories(dir / "assets");
    Resources resources;
    resources.SetRoot(dir / "assets");
    for (const char* name : {"../secret", "a/../../secret", "", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(resources.LoadText(name));
    }
    // The length is given because a plain literal would end at the zero byte and ask for "x"
    // instead.
    EXPECT_FALSE(resources.LoadText(std::string_view("x\0y", 3)));
}

// Restores one environment variable when the test ends.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied into a string before the variable is changed, since the pointer from getenv may
        // not survive setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, while "" leaves it set but empty; the test below uses
        // both.
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Guards for the same variable can be nested: the inner one ends first and gives back the
    // outer one's value.
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Folders, OptionThenEnvironmentThenDefaults) {
    ScopedEnvironment assets("TAVIMO_ASSETS", "/env/assets");
    ScopedEnvironment data("TAVIMO_DATA_DIR", "/env/data");
    ScopedEnvironment xdg("XDG_DATA_HOME", "/xdg");
    ScopedEnvironment home("HOME", "/home/learner");
    EXPECT_EQ(ResolveAssetsFolder(std::filesystem::path("/opt/a")), "/opt/a");
    EXPECT_EQ(ResolveAssetsFolder(std::nullopt), "/env/assets");
    EXPECT_EQ(ResolveDataFolder(std::filesystem::path("/opt/d")), "/opt/d");
    EXPECT_EQ(ResolveDataFolder(std::nullopt), "/env/data");
    {
        // An empty variable counts as unset, so the default applies.
        ScopedEnvironment no_assets("TAVIMO_ASSETS", "");
        ScopedEnvironment no_data("TAVIMO_DATA_DIR", nullptr);
        EXPECT_EQ(ResolveAssetsFolder(std::nullopt).filename(), "assets");
        EXPECT_TRUE(ResolveAssetsFolder(std::nullopt).is_absolute());
        EXPECT_EQ(ResolveDataFolder(std::nullopt), "/xdg/tavimo");
        // A relative XDG_DATA_HOME is passed over, and the folder is built from HOME instead.
        ScopedEnvironment relative_xdg("XDG_DATA_HOME", "relative");
        EXPECT_EQ(ResolveDataFolder(std::nullopt), "/home/learner/.local/share/tavimo");
    }
}

} // namespace
} // namespace tavimo::engine
