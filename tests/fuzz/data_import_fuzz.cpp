// Feeds arbitrary bytes to `tavimo data import` as the exported document: the JSON is parsed within
// its bounds, then every entry is validated and built. A document that is not sound must be refused with a
// message, never crash or hang; one that is sound is written to a scratch data folder.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/data_command.h"

namespace {

// This process's scratch data folder, removed with its files when it ends.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavimo-data-import-fuzz-" + std::to_string(getpid()));
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.path;
    try {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        tavimo::cli::ImportDataFolder(tavimo::cli::ParseDataExport(text, "input"), folder);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
