#include "engine/unreadable_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.h"

namespace tavimo::engine {
namespace {

constexpr int kMaxSuffix = 1000;

std::string LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    return text;
}

// Renames without ever replacing a file of the new name. False with errno set otherwise.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace rename: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

} // namespace

std::optional<std::filesystem::path> SetAsideUnreadableFile(const std::filesystem::path& file,
                                                            std::string_view component,
                                                            std::string_view reason,
                                                            std::string_view outcome) {
    // Only a file is ours to move: a folder or device in its place is left for a person to look at.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        LogError(std::string(component) + ": " + file.string() + " cannot be used (" + std::string(reason) +
                 ")");
        return std::nullopt;
    }
    const std::string base = file.string() + ".unreadable-" + LocalDate();
    for (int suffix = 1; suffix <= kMaxSuffix; ++suffix) {
        const std::filesystem::path aside = suffix == 1 ? base : base + "-" + std::to_string(suffix);
        if (RenameWithoutReplacing(file, aside)) {
            LogWarning(std::string(component) + ": " + file.string() + " cannot be used (" +
                       std::string(reason) + "); it was kept as " + aside.string() + " and " +
                       std::string(outcome));
            return aside;
        }
        if (errno != EEXIST) break;
    }
    LogError(std::string(component) + ": " + file.string() + " cannot be used (" + std::string(reason) +
             ") and cannot be set aside: " + std::strerror(errno));
    return std::nullopt;
}

} // namespace tavimo::engine
