#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavimo::engine::ui {

// A point in layout units: x to the right, y down.
struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// An axis-aligned box in layout units, (x, y) its top-left corner.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    Point Centre() const { return {x + width / 2, y + height / 2}; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(Point p) const { return p.x >= x && p.x < Right() && p.y >= y && p.y < Bottom(); }
    // The smallest box holding both; an empty box does not count.
    Rect United(const Rect& other) const;
    // The overlap, empty (zero size) when there is none.
    Rect Intersected(const Rect& other) const;
    Rect Moved(float dx, float dy) const { return {x + dx, y + dy, width, height}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour with channels 0..1, alpha included.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    // "RRGGBB" or "RRGGBBAA", with or without a leading '#'; no value for anything else.
    static std::optional<Color> FromHex(std::string_view hex);
    // Channel times 255, clamped and rounded.
    std::uint8_t Byte(float channel) const;
    // "#RRGGBB", or "#RRGGBBAA" when not opaque.
    std::string Hex() const;
    Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // Component-wise blend from this (t = 0) to `to` (t = 1).
    Color Lerp(const Color& to, float t) const;
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace tavimo::engine::ui
