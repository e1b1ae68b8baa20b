/*
 * Builds an animated GIF as a byte string in memory. The constructor checks the size and palette
 * and fixes the colour table's size; each added frame is checked, compressed and appended to one
 * growing string. Finishing puts the header, palette and loop block in front of those bytes and
 * the trailer behind, so it changes nothing and can be repeated after more frames.
 */
#include "gif_writer.h"

#include <stdexcept>

namespace tavimo::tools {
namespace {

// Low byte first, as GIF stores its numbers: 300 becomes 2C 01. Bits above the lowest 16 are
// dropped.
void PutWord(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Codes of varying width, packed from the lowest bit up and cut into sub-blocks of at most 255 bytes.
class CodeStream {
public:
    void Put(int code, int bits) {
        // At most 7 bits wait here between calls, so a 12-bit code always fits in the 32.
        buffer_ |= static_cast<std::uint32_t>(code) << filled_;
        filled_ += bits;
        while (filled_ >= 8) {
            bytes_ += static_cast<char>(buffer_ & 0xFF);
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }
    void AppendTo(std::string& out) {
        if (filled_ > 0) bytes_ += static_cast<char>(buffer_ & 0xFF);
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            std::size_t length = std::min<std::size_t>(255, bytes_.size() - at);
            out += static_cast<char>(length);
            out.append(bytes_, at, length);
        }
        // An empty sub-block ends the image data.
        out += '\0';
    }

private:
    std::string bytes_;
    std::uint32_t buffer_ = 0;
    int filled_ = 0;
};

// Needs at least one index, and each below 1 << minCodeSize, or it would collide with the clear
// and end codes.
void Compress(std::span<const std::uint8_t> indices, int minCodeSize, std::string& out) {
    const int clear = 1 << minCodeSize, endOfImage = clear + 1;
    std::vector<std::int16_t> next(4096 * 256, -1); // (prefix code, byte) -> code
    CodeStream codes;
    int codeSize = minCodeSize + 1;
    int lastCode = endOfImage;
    codes.Put(clear, codeSize);
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        std::size_t key = std::size_t(prefix) * 256u + indices[i];
        // A known string grows without output. With minCodeSize 2, indices 1 1 1 emit 1, store (1,
        // 1) as code 6, then match it and leave 6 as the prefix.
        if (next[key] >= 0) {
            prefix = next[key];
            continue;
        }
        codes.Put(prefix, codeSize);
        next[key] = static_cast<std::int16_t>(++lastCode);
        if (lastCode >= (1 << codeSize)) ++codeSize;
        // 4095 is the highest 12-bit code, so the table starts afresh; the clear itself still goes
        // out at the old width.
        if (lastCode == 4095) {
            codes.Put(clear, codeSize);
            std::fill(next.begin(), next.end(), -1);
            codeSize = minCodeSize + 1;
            lastCode = endOfImage;
        }
        prefix = indices[i];
    }
    codes.Put(prefix, codeSize);
    // A clear before the end keeps the end code's width the one every decoder expects.
    codes.Put(clear, codeSize);
    codes.Put(endOfImage, minCodeSize + 1);
    out += static_cast<char>(minCodeSize);
    codes.AppendTo(out);
}

} // namespace

GifWriter::GifWriter(int width, int height, std::vector<Rgb> palette)
    : width_(width), height_(height), palette_(std::move(palette)) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw std::invalid_argument("a film needs a picture of 1 to 65535 pixels a side");
    if (palette_.empty() || palette_.size() > 256)
        throw std::invalid_argument("a film's palette holds 1 to 256 colours");
    // At least one bit, since the format has no one-entry table; 5 colours give 3 bits, 8 entries.
    tableBits_ = 1;
    while ((std::size_t(1) << tableBits_) < palette_.size())
        ++tableBits_;
}

void GifWriter::AddFrame(std::span<const std::uint8_t> indices, int centiseconds) {
    if (indices.size() != std::size_t(width_) * std::size_t(height_))
        throw std::invalid_argument("a frame must hold one index per pixel");
    // Checked before anything is appended, so a rejected frame leaves the film as it was.
    for (std::uint8_t index : indices) {
        if (index >= palette_.size()) throw std::invalid_argument("a frame's index is outside the palette");
    }
    // Graphic control: no transparency, the frame stays until the next replaces it.
    frames_ += "\x21\xF9\x04\x04";
    PutWord(frames_, centiseconds);
    // The explicit length keeps the zero bytes, which would otherwise end the literal.
    frames_ += std::string("\x00\x00", 2);
    frames_ += '\x2C';
    PutWord(frames_, 0);
    PutWord(frames_, 0);
    PutWord(frames_, width_);
    PutWord(frames_, height_);
    frames_ += '\0';
    // GIF requires a minimum code size of 2 even for two colours.
    Compress(indices, std::max(2, tableBits_), frames_);
}

std::string GifWriter::Finish() const {
    std::string out = "GIF89a";
    PutWord(out, width_);
    PutWord(out, height_);
    out += static_cast<char>(0xF0 | (tableBits_ - 1)); // global table, 8 bits of colour resolution
    out += std::string("\x00\x00", 2);
    // Black fills the table up to its power of two.
    for (std::size_t i = 0; i < (std::size_t(1) << tableBits_); ++i) {
        Rgb colour = i < palette_.size() ? palette_[i] : Rgb{0, 0, 0};
        out.append(reinterpret_cast<const char*>(colour.data()), 3);
    }
    out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    PutWord(out, 0); // loop for ever
    out += '\0';
    out += frames_;
    out += '\x3B';
    return out;
}

} // namespace tavimo::tools
