#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "nrbf/byte_input.h"
#include "nrbf/format_error.h"
#include "nrbf/value.h"

namespace tavimo::nrbf {

// Bounds that keep a hostile input from exhausting memory or the stack.
struct ReadLimits {
    size_t max_depth = 64;                 // nesting of records and of resolved references
    size_t max_elements = size_t{1} << 22; // members and array elements of the whole graph
};

// Reads one whole graph (header record to end record) and returns its root with every reference
// resolved. The input is treated as hostile: throws FormatError, with the offset, on anything
// malformed, on references to undefined objects and on cycles. Stops right after the end record,
// so a value can be read from the middle of a file.
Value ReadGraph(ByteInput& input, const ReadLimits& limits = {});
Value ReadGraph(std::span<const uint8_t> bytes, const ReadLimits& limits = {});

} // namespace tavimo::nrbf
