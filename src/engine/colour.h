#pragma once

namespace tavimo::engine {

// A colour as four channels from 0 to 1, alpha last. Views, pictures and sheets all use this one type.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// from × (1 - t) + to × t, channel by channel, alpha included; t is not clamped.
Colour Mix(const Colour& from, const Colour& to, float t);

// The platform's named colours. Every screen and picture takes its named colours from here, so a
// "yellow" means the same everywhere.
namespace Palette {
inline constexpr Colour red{1, 0, 0, 1};
inline constexpr Colour green{0, 1, 0, 1};
inline constexpr Colour blue{0, 0, 1, 1};
inline constexpr Colour yellow{1, 0.92f, 0.016f, 1};
inline constexpr Colour cyan{0, 1, 1, 1};
inline constexpr Colour magenta{1, 0, 1, 1};
inline constexpr Colour white{1, 1, 1, 1};
inline constexpr Colour black{0, 0, 0, 1};
inline constexpr Colour grey{0.5f, 0.5f, 0.5f, 1};
inline constexpr Colour clear{0, 0, 0, 0};
} // namespace Palette

} // namespace tavimo::engine
