#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cli/content_checks.h"
#include "cli/sheet_type_marks.h"

// The header and type lines of a sheet, then every type mark read and checked against every column
// name as if it were a cell.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto header = tavimo::cli::ReadSheetHeader(text);
    if (!header) return 0;
    if (header->columns.empty()) __builtin_trap(); // a split always yields one piece
    for (const std::string& type : header->types) {
        auto mark = tavimo::cli::ParseTypeMark(type);
        if (!mark) continue;
        for (const std::string& cell : header->columns)
            tavimo::cli::CellTypeProblem(*mark, cell);
    }
    return 0;
}
