/*
 * Builds an animated GIF in memory with the colour list as its palette: frame i is width times
 * height pixels, all holding index i.
 */
#include "support/test_films.h"

#include "gif_writer.h"

namespace tavimo::test {

std::string SolidColourFilm(const std::vector<std::array<std::uint8_t, 3>>& colours, int centiseconds,
                            int width, int height) {
    tools::GifWriter writer(width, height, colours);
    for (std::size_t i = 0; i < colours.size(); ++i)
        writer.AddFrame(std::vector<std::uint8_t>(std::size_t(width) * height, static_cast<std::uint8_t>(i)),
                        centiseconds);
    return writer.Finish();
}

} // namespace tavimo::test
