#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavimo::tools {

using Rgb = std::array<std::uint8_t, 3>;

// Writes an animated GIF (89a) that loops for ever: one palette of up to 256 colours for the whole
// film, and full frames of palette indices, LZW-compressed. For the content tools and the tests,
// which make films from pictures they paint themselves.
class GifWriter {
public:
    // Throws std::invalid_argument for an empty picture or a palette of 0 or more than 256 colours.
    GifWriter(int width, int height, std::vector<Rgb> palette);

    // One frame: width x height palette indices, rows top to bottom, shown for `centiseconds`.
    // Throws std::invalid_argument when the size is wrong or an index is outside the palette.
    void AddFrame(std::span<const std::uint8_t> indices, int centiseconds);

    // The file's bytes, with every frame added so far.
    std::string Finish() const;

private:
    int width_;
    int height_;
    std::vector<Rgb> palette_;
    int tableBits_; // the colour table holds 2 ^ tableBits_ entries
    std::string frames_;
};

} // namespace tavimo::tools
