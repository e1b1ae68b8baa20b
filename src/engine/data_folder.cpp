#include "engine/data_folder.h"

#include "engine/log.h"
#include "engine/safe_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tavimo::engine {
namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

void DataFolder::Set(std::filesystem::path folder) { Folder() = std::move(folder); }

const std::filesystem::path& DataFolder::Get() { return Folder(); }

std::filesystem::path DataFolder::File(std::string_view name) { return Folder() / name; }

bool DataFolder::Prepare(const std::filesystem::path& folder, std::string& error) {
    const std::string named = "the data folder " + folder.string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        error = named + " cannot be created: " + (ec ? ec.message() : "something else has its name");
        return false;
    }
    // Whole-file saves make a temporary file beside the old one, so making one is the test.
    std::string probe = (folder / ".tavimo-write-test.XXXXXX").string();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        error = named + " is not writable: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    // A run killed while saving leaves its temporary file behind; nothing else will ever remove it.
    if (const int removed = RemoveStaleTemporaries(folder); removed > 0)
        Log("DataFolder: removed " + std::to_string(removed) + " temporary files left by an interrupted save");
    return true;
}

}  // namespace tavimo::engine
