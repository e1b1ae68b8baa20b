#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavimo::engine::film {

// What a film file may hold. Every frame is kept as the whole picture in 32-bit pixels, so the frame
// count times the picture's area bounds the memory a film takes.
struct GifLimits {
    std::size_t maxBytes = 16u * 1024u * 1024u;         // the file
    int maxSide = 2048;                                 // pixels, either side of the picture
    int maxFrames = 2000;                               // images in the file
    std::size_t maxDecodedBytes = 256u * 1024u * 1024u; // frames x width x height x 4
};

// An animated GIF decoded into whole pictures, in the order they show.
struct GifPictures {
    int width = 0; // of the logical screen, which every frame is drawn into
    int height = 0;
    struct Frame {
        std::vector<std::uint8_t> rgba; // width x height x 4, red first, rows top to bottom
        int centiseconds = 0;           // how long the frame shows, as the file gives it (0: not given)
    };
    std::vector<Frame> frames;
};

// Decodes a GIF (87a or 89a) in one pass from the header to the trailer: its colour tables, the
// graphic controls (duration, transparent colour, what becomes of a frame before the next: kept,
// cleared, or the picture before it restored), interlaced and plain images. Every length is checked
// against the bytes there are, every image against the logical screen, every code of the compressed
// pictures against the table it indexes, and the whole against `limits` before the memory for a frame
// is taken. Throws std::runtime_error with a message in words ("the file ends inside frame 3") for a
// file that is not a GIF, is cut short or malformed, or is larger than the limits allow. Every step
// consumes input or fills pixels, so any input ends the decoding.
GifPictures DecodeGif(std::span<const unsigned char> bytes, const GifLimits& limits = {});

} // namespace tavimo::engine::film
