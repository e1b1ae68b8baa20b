#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/fonts.h"

namespace tavimo::engine {

// How much of each pixel one line of text covers, 0 to 255, row by row from the top left.
struct TextMask {
    int width = 0;
    int height = 0; // the line's height, so lines of one size stack evenly
    std::vector<std::uint8_t> coverage;
};

// One line of UTF-8 text at one pixel size, in the toolkit's fonts (ui::FontLibrary), laid out by its
// layout (ui::LayOutText, so its mark-up tags apply) and drawn glyph by glyph the way the window
// draws a label: the platform's text for pictures made without a window. Main thread only, like the
// rest of the toolkit.
class FontRaster {
public:
    explicit FontRaster(int pixel_size, ui::FontWeight weight = ui::FontWeight::Regular);

    // The line drawn anti-aliased; an empty text gives a mask of width 0 and the line's height.
    // Throws std::runtime_error when the text is not UTF-8 or no font can be opened.
    TextMask Render(std::string_view utf8) const;

private:
    int pixel_size_;
    ui::FontWeight weight_;
};

} // namespace tavimo::engine
