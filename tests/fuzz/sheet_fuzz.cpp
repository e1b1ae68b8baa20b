// Feeds arbitrary bytes to the sheet reader: line and cell splitting, the row checks, and the list,
// list-of-lists, reference and colour conversions. A broken sheet must fail with a SheetError only.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/tsv.h"

using MERAK::Common::Model::SheetError;
using MERAK::Common::Model::TSV;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)TSV::ReadTSV("sheet.lessons", std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const SheetError&) {
    }
    return 0;
}
