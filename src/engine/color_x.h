#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/colour.h"

namespace tavimo::engine {

// Colours as the six hexadecimal digits of the mark-up and the sheets.
class ColorX {
public:
    // "RRGGBB" (either letter case) as an opaque colour; no value for anything else.
    static std::optional<Colour> FromHex(std::string_view hex);
    // The red, green and blue channels times 255, each rounded (half to even, as the scores' colours
    // always were) and written as two upper-case digits; alpha is left out.
    static std::string ToHex(const Colour& colour);
};

} // namespace tavimo::engine
