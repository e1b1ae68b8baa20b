#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace tavimo::engine::film {

// What a film file may hold before any of it is decoded. The decoder expands every frame to the whole
// picture in 32-bit pixels, so the frame count times the picture's area bounds the memory it takes.
struct GifLimits {
    std::size_t maxBytes = 16u * 1024u * 1024u;         // the file
    int maxSide = 2048;                                 // pixels, either side of the picture
    int maxFrames = 2000;                               // images in the file
    std::size_t maxDecodedBytes = 256u * 1024u * 1024u; // frames x width x height x 4
};

// The shape of an animated GIF, found by walking its blocks without decoding any picture.
struct GifLayout {
    int width = 0; // of the logical screen, which every frame is drawn into
    int height = 0;
    int frames = 0; // image descriptors
};

// Walks the blocks of a GIF (87a or 89a) from the header to the trailer and checks every length
// against the bytes there are, every image against the logical screen, and the whole against
// `limits`. Throws std::runtime_error with a message in words ("the file ends inside frame 3") for a
// file that is not a GIF, is cut short, is malformed, or is larger than the limits allow. Every step
// consumes at least one byte, so any input ends the walk.
GifLayout ReadGifLayout(std::span<const unsigned char> bytes, const GifLimits& limits = {});

} // namespace tavimo::engine::film
