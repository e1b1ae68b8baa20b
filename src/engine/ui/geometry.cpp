/*
 * Box arithmetic for layout and conversion of colours between 0..1 channels and hex text. Nothing
 * here keeps state; each method returns a new value.
 */
#include "engine/ui/geometry.h"

#include <cmath>

#include "engine/hex_digit.h"

namespace tavimo::engine::ui {

Rect Rect::United(const Rect& other) const {
    if (other.width <= 0 && other.height <= 0) return *this;
    // Lets a default Rect start a running union: the first real box replaces it instead of being
    // stretched to (0, 0).
    if (width <= 0 && height <= 0) return other;
    float left = std::min(x, other.x);
    float top = std::min(y, other.y);
    return {left, top, std::max(Right(), other.Right()) - left, std::max(Bottom(), other.Bottom()) - top};
}

Rect Rect::Intersected(const Rect& other) const {
    float left = std::max(x, other.x);
    float top = std::max(y, other.y);
    float right = std::min(Right(), other.Right());
    float bottom = std::min(Bottom(), other.Bottom());
    // Boxes that only share an edge have no overlap either.
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

std::optional<Color> Color::FromHex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha stays 1 when only six digits are given.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]);
        int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "#FF8000" gives 1, 128 / 255 (about 0.502) and 0.
        channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::uint8_t Color::Byte(float channel) const {
    // Clamping first keeps the cast from wrapping; 0.5 gives 127.5, rounded to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

std::string Color::Hex() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "#";
    auto add = [&](float channel) {
        std::uint8_t byte = Byte(channel);
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 15]);
    };
    add(r);
    add(g);
    add(b);
    // Opacity is judged after rounding, so an alpha of 0.999 counts as 255 and is left out.
    if (Byte(a) != 255) add(a);
    return out;
}

Color Color::Lerp(const Color& to, float t) const {
    return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
}

} // namespace tavimo::engine::ui
