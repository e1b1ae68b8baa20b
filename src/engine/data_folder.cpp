#include "engine/data_folder.h"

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

}  // namespace tavimo::engine
