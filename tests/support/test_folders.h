#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace tavimo::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Tests use one as their data folder so they never touch a learner's real data.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The assets folder of the build (TAVIMO_ASSETS, set by CTest for every test program).
std::filesystem::path BuiltAssets();

// Whole-file helpers for fixtures.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// The contents of the files a loader set aside for `file` ("NAME.unreadable-DATE..." beside it).
std::multiset<std::string> SetAsideContents(const std::filesystem::path& file);

} // namespace tavimo::test
