/*
 * Gives tests a temporary folder of their own, the location of the built assets and whole-file
 * reading and writing. Failures are thrown as exceptions, so a broken fixture stops the test that
 * needs it.
 */
#include "support/test_folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace tavimo::test {

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X in place with a unique ending, so the string holds the real
    // path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavimo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw for file system errors, which a destructor
    // must not let out.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path BuiltAssets() {
    const char* assets = std::getenv("TAVIMO_ASSETS");
    // An empty variable counts as unset.
    if (assets == nullptr || *assets == '\0') {
        throw std::runtime_error("TAVIMO_ASSETS is not set; run the tests through CTest");
    }
    return assets;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::multiset<std::string> SetAsideContents(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".unreadable-";
    // A multiset keeps files with equal contents apart, so tests can also check how many there
    // are.
    std::multiset<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) contents.insert(ReadFile(entry.path()));
    }
    return contents;
}

} // namespace tavimo::test
