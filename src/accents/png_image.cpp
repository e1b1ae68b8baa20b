/*
 * Draws discs, rectangles and text masks into an RGBA buffer in memory and encodes it as a PNG.
 * Each drawing method clips its shape to the picture and hands single pixels to Blend, which does
 * the mixing and checks no bounds. Encode only reads the buffer, so drawing can go on after it.
 */
#include "accents/png_image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <zlib.h>

namespace MERAK::LQ {
namespace {

std::uint8_t Channel(float value) {
    // Clamped first, since converting a float outside the byte's range is undefined. 0.5 becomes
    // 127.5 and rounds to 128.
    return static_cast<std::uint8_t>(std::nearbyint(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// PNG stores its integers with the highest byte first, whatever the machine's own order.
void PutBig32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined before
    // it is taken. The type must have at least four characters.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBig32(out, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()),
                                                   static_cast<uInt>(typed.size()))));
}

} // namespace

PngImage::PngImage(int width, int height, const Common::Model::Colour& background)
    : width_(width), height_(height) {
    // Checked before the buffer is sized, where a negative side would turn into a huge unsigned
    // number. The upper limit keeps the pixels within 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("a picture needs a size from 1 to 16384 pixels");
    rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        rgba_[i] = Channel(background.r);
        rgba_[i + 1] = Channel(background.g);
        rgba_[i + 2] = Channel(background.b);
        rgba_[i + 3] = Channel(background.a);
    }
}

void PngImage::FillDisc(float cx, float cy, float diameter, const Common::Model::Colour& colour) {
    const float radius = diameter / 2.0f;
    if (radius <= 0.0f) return;
    // The extra pixel on each side leaves room for the soft edge, which reaches half a pixel past
    // the radius. The box is cut to the picture because Blend indexes unchecked.
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius - 1)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(cx + radius + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius - 1)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(cy + radius + 1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Measured from the pixel's centre, hence the 0.5.
            const float distance =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // Fades over one pixel across the rim: with radius 5, a distance of 4.5 gives 1, 5
            // gives 0.5 and 5.5 gives 0.
            const float cover = std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
            if (cover > 0.0f) Blend(x, y, colour, cover);
        }
    }
}

void PngImage::FillRect(int x, int y, int width, int height, const Common::Model::Colour& colour) {
    const int x0 = std::max(0, x);
    // The right and bottom limits are exclusive: x = -5 with width 20 fills columns 0 to 14.
    const int x1 = std::min(width_, x + width);
    const int y0 = std::max(0, y);
    const int y1 = std::min(height_, y + height);
    for (int row = y0; row < y1; ++row) {
        for (int column = x0; column < x1; ++column)
            Blend(column, row, colour, 1.0f);
    }
}

void PngImage::DrawMask(const tavimo::engine::TextMask& mask, int x, int y,
                        const Common::Model::Colour& colour) {
    // A negative position skips the mask's hidden part: at y = -3 mask row 3 lands on picture row
    // 0.
    for (int row = std::max(0, -y); row < mask.height && y + row < height_; ++row) {
        for (int column = std::max(0, -x); column < mask.width && x + column < width_; ++column) {
            const std::uint8_t cover = mask.coverage[static_cast<std::size_t>(row) * mask.width + column];
            if (cover != 0) Blend(x + column, y + row, colour, cover / 255.0f);
        }
    }
}

// Mixes the colour over the pixel by its alpha times cover; x and y must lie inside the picture.
// Black at 0.25 over a white channel gives 0.75 * 255 = 191. An opaque pixel stays opaque.
void PngImage::Blend(int x, int y, const Common::Model::Colour& colour, float cover) {
    cover *= std::clamp(colour.a, 0.0f, 1.0f);
    const float src[3] = {colour.r, colour.g, colour.b};
    std::uint8_t* pixel = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    for (int c = 0; c < 3; ++c)
        pixel[c] = Channel(pixel[c] / 255.0f * (1.0f - cover) + src[c] * cover);
    pixel[3] = Channel(pixel[3] / 255.0f * (1.0f - cover) + cover);
}

std::uint32_t PngImage::Pixel(int x, int y) const {
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    // Red sits in the top byte and alpha in the lowest, so opaque red is 0xFF0000FF.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::string PngImage::Encode() const {
    // Each scanline is preceded by its filter type, 0: none.
    std::string raw;
    // One extra byte per row for the filter type: a picture 2 wide and 3 high needs 24 + 3 = 27
    // bytes.
    raw.reserve(rgba_.size() + static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        raw.push_back('\0');
        const auto* row = reinterpret_cast<const char*>(&rgba_[static_cast<std::size_t>(y) * width_ * 4]);
        raw.append(row, static_cast<std::size_t>(width_) * 4);
    }
    // An upper bound for the buffer; compress2 overwrites it with the size really used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("the picture could not be compressed");
    // Without this cut the unused tail of the buffer would end up in the IDAT chunk.
    packed.resize(packedSize);

    std::string header;
    PutBig32(header, static_cast<std::uint32_t>(width_));
    PutBig32(header, static_cast<std::uint32_t>(height_));
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, adaptive filters, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    // PNG requires IHDR first and IEND last.
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

} // namespace MERAK::LQ
