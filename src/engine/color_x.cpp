/*
 * Converts between float colour channels and six hexadecimal digits, one byte a channel. Reading
 * refuses malformed text, while writing clamps channels that are out of range.
 */
#include "engine/color_x.h"

#include <algorithm>
#include <cmath>

#include "engine/hex_digit.h"

namespace tavimo::engine {
namespace {

// The clamp keeps ToHex's digit lookups in range: 1.5 gives 255. A channel of 0.5 makes 127.5,
// which rounds to 128.
int Channel(float value) {
    // nearbyint rounds half to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::optional<Colour> ColorX::FromHex(std::string_view hex) {
    if (hex.size() != 6) return std::nullopt;
    float channels[3];
    for (std::size_t i = 0; i < 3; ++i) {
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "80" becomes 128 / 255, about 0.502, which ToHex writes as "80" again.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Colour{channels[0], channels[1], channels[2], 1};
}

std::string ColorX::ToHex(const Colour& colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (float channel : {colour.r, colour.g, colour.b}) {
        int byte = Channel(channel);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

} // namespace tavimo::engine
