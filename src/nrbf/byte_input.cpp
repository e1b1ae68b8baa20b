/*
 * Hands out pointers straight into the caller's memory without copying, so that memory must
 * outlive them.
 */
#include "nrbf/byte_input.h"

#include <string>

#include "nrbf/format_error.h"

namespace tavimo::nrbf {

const uint8_t* SpanInput::Take(size_t count) {
    // Testing before the cursor moves keeps position_ within the span, so Remaining() cannot wrap.
    if (count > Remaining()) {
        throw FormatError("unexpected end of data at offset " + std::to_string(position_) + " (" +
                          std::to_string(count) + " bytes needed, " + std::to_string(Remaining()) + " left)");
    }
    const uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
}

} // namespace tavimo::nrbf
