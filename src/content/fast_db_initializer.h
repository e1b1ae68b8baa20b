#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// Creates a new, empty store file: the metadata block (not yet initialized) followed by zeroed
// column areas. An existing file of that name is replaced.
class FastDBInitializer {
public:
    // Returns true; throws std::system_error on a file-system failure.
    static bool CreateDB(const std::filesystem::path& filename, const std::vector<FastDBColumn>& columns,
                         int64_t count, const std::string& version);
};

} // namespace MERAK::LQ::Content
