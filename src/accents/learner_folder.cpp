/*
 * Holds one process-wide folder path and builds file paths from it.
 */
#include "accents/learner_folder.h"

namespace MERAK::LQ {
namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

} // namespace

void LearnerFolder::Set(std::filesystem::path folder) {
    Folder() = std::move(folder);
}

const std::filesystem::path& LearnerFolder::Get() {
    return Folder();
}

std::filesystem::path LearnerFolder::File(const char* name) {
    // With an empty folder this is just the name, a relative path.
    return Folder() / name;
}

} // namespace MERAK::LQ
