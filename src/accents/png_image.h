#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text_raster.h"
#include "model/value.h"

namespace MERAK::LQ {

// An RGBA picture that can be drawn with filled discs, rectangles and text, and encoded as PNG (8-bit
// RGBA, no interlace).
class PngImage {
public:
    PngImage(int width, int height, const Common::Model::Colour& background);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // A disc of `diameter` pixels centred at (cx, cy), pixel coordinates with y pointing down; edges
    // blended by how much of each pixel the disc covers.
    void FillDisc(float cx, float cy, float diameter, const Common::Model::Colour& colour);
    // A rectangle of whole pixels from (x, y) down and right, clipped to the picture.
    void FillRect(int x, int y, int width, int height, const Common::Model::Colour& colour);
    // Text drawn in `colour` where `mask` covers, its top left at (x, y), clipped to the picture.
    void DrawMask(const tavimo::engine::TextMask& mask, int x, int y, const Common::Model::Colour& colour);
    // The pixel's RGBA bytes.
    std::uint32_t Pixel(int x, int y) const;

    // The PNG file's bytes.
    std::string Encode() const;

private:
    // Blends `colour` over the pixel by `cover` (0 to 1) times the colour's alpha.
    void Blend(int x, int y, const Common::Model::Colour& colour, float cover);

    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

} // namespace MERAK::LQ
