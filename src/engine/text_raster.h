#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tavimo::engine {

// How much of each pixel one line of text covers, 0 to 255, row by row from the top left.
struct TextMask {
    int width = 0;
    int height = 0; // the font's line height, so lines of one font stack evenly
    std::vector<std::uint8_t> coverage;
};

// One TrueType font at one pixel size, drawing single lines of UTF-8 text into coverage masks: the
// platform's text for pictures made without a window (the same fonts the screens use). Main thread
// only, like the rest of the toolkit.
class FontRaster {
public:
    // The font the app draws its texts in (DejaVu Sans, which holds every IPA symbol).
    static std::filesystem::path DefaultFontFile();

    // Throws std::runtime_error naming the file when the font cannot be opened.
    FontRaster(const std::filesystem::path& font, int pixel_size, bool bold = false);
    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    // The line drawn anti-aliased; an empty text gives a mask of width 0. Throws std::runtime_error
    // when the text cannot be drawn (it is not UTF-8).
    TextMask Render(std::string_view utf8) const;

private:
    struct Font;
    Font* font_;
};

} // namespace tavimo::engine
