/*
 * Replaces, reads and tidies up files so that a half-written file does not appear under its final
 * name. WriteFileAtomically fills a hidden temporary beside the target and renames it into place;
 * RemoveStaleTemporaries recognises leftovers by that name pattern and their age, so the two must
 * change together. Where an error text comes from errno, it is built before the next system call
 * can change it.
 */
#include "engine/safe_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavimo::engine {
namespace {

void SetError(std::string* error, const std::string& what) {
    if (error != nullptr) *error = what;
}

std::string Describe(const std::string& action, const std::filesystem::path& path) {
    return action + " " + path.string() + ": " + std::strerror(errno);
}

// write may take only part of the bytes, so the view shrinks by what was accepted until it is
// empty; a call interrupted by a signal is tried again.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The name mkstemp gives a temporary of WriteFileAtomically: "." + name + "." + six letters or digits.
bool IsTemporaryName(const std::string& name) {
    constexpr std::size_t kSuffix = 6;
    // The shortest match has 9 characters: in ".a.x1Y2z3" the second dot stands at 9 - 6 - 1 = 2.
    if (name.size() < 1 + 1 + 1 + kSuffix || name.front() != '.') return false;
    if (name[name.size() - kSuffix - 1] != '.') return false;
    for (std::size_t i = name.size() - kSuffix; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

}  // namespace

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds min_age) {
    int removed = 0;
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code entry_ec;
        if (!entry.is_regular_file(entry_ec) || entry.is_symlink(entry_ec)) continue;
        if (!IsTemporaryName(entry.path().filename().string())) continue;
        const auto changed = entry.last_write_time(entry_ec);
        // A file changed after the scan began has a negative age and is kept.
        if (entry_ec || now - changed < min_age) continue;
        if (std::filesystem::remove(entry.path(), entry_ec)) ++removed;
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                         mode_t mode) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        SetError(error, "cannot create " + folder.string() + ": " + ec.message());
        return false;
    }
    // In the target's own folder, because rename cannot move a file between file systems. mkstemp
    // writes the chosen name over the X's, so later calls see the real one.
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        SetError(error, Describe("cannot create a temporary file in", folder));
        return false;
    }
    // mkstemp creates the file with mode 0600; fchmod sets the wanted mode regardless of the
    // umask. fsync has to precede the rename, or the new name could reach the disk before the data
    // and a crash would leave an incomplete file.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) SetError(error, Describe("cannot write", temp));
    // close runs after a failure too, but its error is reported only if nothing failed earlier, so
    // the first cause stays in the message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        SetError(error, Describe("cannot close", temp));
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        SetError(error, Describe("cannot replace", path));
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must reach the disk, or a crash could bring back the old name.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened does not change the result: the new file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes,
                                         std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, Describe("cannot open", path));
        return std::nullopt;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the check and the reads concern the same
    // file even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, path.string() + " is not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > max_bytes) {
        SetError(error, path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            SetError(error, Describe("cannot read", path));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        // The file may grow after the size check above. With a limit of 100000, a total of exactly
        // 100000 passes and 100001 fails.
        if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) {
            SetError(error, path.string() + " grew beyond " + std::to_string(max_bytes) + " bytes");
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace tavimo::engine
