/*
 * Picks the folders the program loads its assets from and keeps its data in. Both resolvers go
 * down a chain of sources and return the first usable one, treating an empty option or variable
 * like a missing one, so the built-in default is reached only when nothing before it served. The
 * environment is read anew on each call.
 */
#include "engine/folders.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace tavimo::engine {
namespace {

std::optional<std::string> NonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the working directory stands in; passing ec keeps a failure
    // there from throwing as well.
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path HomeFolder() {
    if (auto home = NonEmptyEnvironment("HOME")) return *home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return ".";
}

} // namespace

std::filesystem::path ResolveAssetsFolder(const std::optional<std::filesystem::path>& option) {
    if (option && !option->empty()) return *option;
    if (auto env = NonEmptyEnvironment("TAVIMO_ASSETS")) return *env;
    return ExecutableFolder() / "assets";
}

std::filesystem::path ResolveDataFolder(const std::optional<std::filesystem::path>& option) {
    if (option && !option->empty()) return *option;
    if (auto env = NonEmptyEnvironment("TAVIMO_DATA_DIR")) return *env;
    // The base-directory rules ignore a relative XDG_DATA_HOME.
    if (auto xdg = NonEmptyEnvironment("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg) / "tavimo";
    }
    return HomeFolder() / ".local" / "share" / "tavimo";
}

} // namespace tavimo::engine
