#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavimo::test {

// The bytes of a small looping film (an animated GIF) with one frame per colour, each frame filled
// with its colour and shown for `centiseconds`.
std::string SolidColourFilm(const std::vector<std::array<std::uint8_t, 3>>& colours, int centiseconds,
                            int width = 4, int height = 4);

} // namespace tavimo::test
