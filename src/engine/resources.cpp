/*
 * Finds files under one root folder by trying a name with a list of extensions, and reads the
 * match as text. LoadText takes its path from Find, so both apply the same name check before the
 * disk is touched. SetRoot comes first, because candidates are joined to the root.
 */
#include "engine/resources.h"

#include <array>
#include <system_error>

#include "engine/safe_file.h"

namespace tavimo::engine {
namespace {

// Resource names come from content sheets and other data; none may reach outside the assets folder.
bool IsPlainRelativeName(std::string_view name) {
    // A NUL would cut the name short when it reaches the system as a C string.
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    std::filesystem::path path{std::string(name)};
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (const auto& part : path) {
        // Compared part by part: "a/../b" is refused, while "a..b" passes.
        if (part == "..") return false;
    }
    return true;
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

Resources& Resources::Instance() {
    static Resources instance;
    return instance;
}

void Resources::SetRoot(std::filesystem::path assets_folder) {
    root_ = std::move(assets_folder);
}

const std::filesystem::path& Resources::Root() const {
    return root_;
}

std::optional<std::string> Resources::LoadText(std::string_view name) const {
    // The first match decides: with both "env.txt" and "env.json" present the .txt is read, and if
    // that is too large the .json is not tried.
    auto path = Find(name, {"", ".txt", ".tsv", ".json"});
    if (!path) return std::nullopt;
    return ReadWholeFile(*path, kMaxTextBytes);
}

std::optional<std::filesystem::path>
Resources::Find(std::string_view name, std::initializer_list<std::string_view> extensions) const {
    if (!IsPlainRelativeName(name)) return std::nullopt;
    for (std::string_view extension : extensions) {
        std::filesystem::path candidate = root_ / (std::string(name) + std::string(extension));
        if (IsRegularFile(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace tavimo::engine
