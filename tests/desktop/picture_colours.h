#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavimo::test {

struct Rgb {
    int red = 0, green = 0, blue = 0;
};

// "#RRGGBB" as the screen designs write colours; black when the text is not one.
Rgb ParseRgb(const std::string& text);

// The pixels of a PNG picture, for finding colours in a window picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // row by row

    // Whether the pixel at `index` is within `tolerance` of `colour` in every channel.
    bool Near(std::size_t index, const Rgb& colour, int tolerance) const;
    // How many pixels are within `tolerance` of `colour`.
    long CountNear(const Rgb& colour, int tolerance = kGlyphCore) const;

    // Glyph cores keep their colour to a few steps whatever the renderer rounds.
    static constexpr int kGlyphCore = 12;
};

// The picture's pixels; an empty picture when the file cannot be read.
Picture ReadPicture(const std::filesystem::path& file);

// How much of a text drawn in `from` in `before` took one of the colours `to` in `after`: within the
// box around the pixels that did, the share of those drawn in `from` that did (glyph edges may blend
// into what is around them). 0 when none did or the pictures differ in size.
double RecolouredShare(const Picture& before, const Picture& after, const Rgb& from,
                       const std::vector<Rgb>& to);

} // namespace tavimo::test
