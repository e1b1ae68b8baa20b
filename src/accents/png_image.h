#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/value.h"

namespace MERAK::LQ {

// An RGBA picture that can be drawn with filled discs and encoded as PNG (8-bit RGBA, no interlace).
class PngImage {
public:
    PngImage(int width, int height, const Common::Model::Colour& background);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // A disc of `diameter` pixels centred at (cx, cy), pixel coordinates with y pointing down; edges
    // blended by how much of each pixel the disc covers.
    void FillDisc(float cx, float cy, float diameter, const Common::Model::Colour& colour);
    // The pixel's RGBA bytes.
    std::uint32_t Pixel(int x, int y) const;

    // The PNG file's bytes.
    std::string Encode() const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

} // namespace MERAK::LQ
