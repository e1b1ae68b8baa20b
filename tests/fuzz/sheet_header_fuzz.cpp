#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/content_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto header = tavimo::cli::ReadSheetHeader(text);
    if (header && header->columns.empty()) __builtin_trap();  // a split always yields one piece
    return 0;
}
