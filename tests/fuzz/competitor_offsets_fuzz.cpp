// The voice server's competitor offsets, a text file among the shipped assets. Text must be refused
// with a message, never crash; a table that is taken must write out as text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "server/competitor_offsets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto table = tavimo::server::CompetitorOffsets::Parse(text);
        const std::string written = table.ToText();
        if (tavimo::server::CompetitorOffsets::Parse(written).ToText() != written) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
