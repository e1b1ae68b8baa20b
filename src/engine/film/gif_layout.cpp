/*
 * Checks a GIF's structure and counts its frames while skipping over the compressed pixels.
 * ReadGifLayout reads the signature, the screen size and the shared colour table, then takes
 * blocks until the trailer, handing each image to ReadImage. All reads go through one Cursor, so
 * the order of the calls must follow the order of the fields in the file. The limits on frames are
 * tested as each one is counted, which ends the walk at the first frame too many.
 */
#include "engine/film/gif_layout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tavimo::engine::film {
namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;

// A read position in bytes owned by the caller, which must outlive it. Each read checks its length
// first and throws with the name of the part being read.
class Cursor {
public:
    explicit Cursor(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    // Compares with what is left instead of adding to at_, so a large count cannot overflow. at_
    // never passes the end, which keeps the subtraction from wrapping.
    bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
    std::size_t Offset() const { return at_; }

    unsigned char Byte(const std::string& where) {
        Need(1, where);
        return bytes_[at_++];
    }
    int Word(const std::string& where) {
        Need(2, where);
        // The low byte comes first: 0x40 then 0x01 gives 0x140, or 320.
        int value = bytes_[at_] | (bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    void Skip(std::size_t count, const std::string& where) {
        Need(count, where);
        at_ += count;
    }
    // Sub-blocks: a length byte and that many bytes, until a length of 0.
    void SkipSubBlocks(const std::string& where) {
        for (unsigned char length = Byte(where); length != 0; length = Byte(where))
            Skip(length, where);
    }

private:
    void Need(std::size_t count, const std::string& where) const {
        if (!Has(count)) throw std::runtime_error("the file ends inside " + where);
    }

    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
};

// The top bit says whether a table follows, and the low three bits give its size: 0 means 2
// colours in 6 bytes, 7 means 256 colours in 768 bytes.
std::size_t ColourTableBytes(unsigned char packed) {
    return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0u;
}

void ReadImage(Cursor& in, const GifLayout& layout, const std::string& where) {
    int left = in.Word(where), top = in.Word(where), width = in.Word(where), height = in.Word(where);
    if (width == 0 || height == 0) throw std::runtime_error(where + " is empty");
    // Words are at most 65535, so these sums fit an int. An image may touch the right and bottom
    // edges but not cross them.
    if (left + width > layout.width || top + height > layout.height)
        throw std::runtime_error(where + " reaches outside the picture");
    // The colour table's length is in the byte just read, so the flags have to be taken before the
    // table can be skipped.
    in.Skip(ColourTableBytes(in.Byte(where)), where);
    int codeSize = in.Byte(where);
    if (codeSize < 2 || codeSize > 8)
        throw std::runtime_error(where + " has an LZW code size of " + std::to_string(codeSize));
    in.SkipSubBlocks(where);
}

} // namespace

GifLayout ReadGifLayout(std::span<const unsigned char> bytes, const GifLimits& limits) {
    if (bytes.size() > limits.maxBytes)
        throw std::runtime_error("the file has " + std::to_string(bytes.size()) + " bytes, more than the " +
                                 std::to_string(limits.maxBytes) + " a film may have");
    // Copies at most six bytes, so a shorter file fails the comparison instead of being read past
    // its end.
    std::string signature(bytes.begin(), bytes.begin() + std::min<std::size_t>(6, bytes.size()));
    if (signature != "GIF87a" && signature != "GIF89a") throw std::runtime_error("it is not a GIF file");
    Cursor in(bytes);
    in.Skip(6, "the header");
    GifLayout layout;
    layout.width = in.Word("the header");
    layout.height = in.Word("the header");
    if (layout.width == 0 || layout.height == 0) throw std::runtime_error("the picture is empty");
    if (layout.width > limits.maxSide || layout.height > limits.maxSide)
        throw std::runtime_error("the picture is " + std::to_string(layout.width) + " x " +
                                 std::to_string(layout.height) + " pixels, larger than " +
                                 std::to_string(limits.maxSide) + " on a side");
    unsigned char packed = in.Byte("the header");
    in.Skip(2, "the header"); // background colour, aspect
    in.Skip(ColourTableBytes(packed), "the colour table");
    const std::size_t frameBytes = std::size_t(layout.width) * std::size_t(layout.height) * 4u;
    for (;;) {
        unsigned char block = in.Byte("the blocks before the trailer");
        if (block == kTrailer) break;
        if (block == kExtension) {
            // The label is read and dropped: extensions of all kinds share the sub-block form and
            // can be skipped alike.
            in.Byte("an extension");
            in.SkipSubBlocks("an extension");
        } else if (block == kImage) {
            std::string where = "frame " + std::to_string(layout.frames + 1);
            ReadImage(in, layout, where);
            ++layout.frames;
            if (layout.frames > limits.maxFrames)
                throw std::runtime_error("the film has more than " + std::to_string(limits.maxFrames) +
                                         " frames");
            // Each frame costs a whole picture however small its own rectangle is. At 1024 x 1024
            // that is 4 MB, so the default limit of 256 MB admits 64 frames here.
            if (frameBytes * std::size_t(layout.frames) > limits.maxDecodedBytes)
                throw std::runtime_error("the film's frames would take more than " +
                                         std::to_string(limits.maxDecodedBytes / (1024u * 1024u)) +
                                         " MB to show");
        } else {
            // The block byte has already been consumed, hence the step back by one to name its
            // place.
            throw std::runtime_error("an unknown block (" + std::to_string(block) + ") at byte " +
                                     std::to_string(in.Offset() - 1));
        }
    }
    if (layout.frames == 0) throw std::runtime_error("the file holds no frame");
    return layout;
}

} // namespace tavimo::engine::film
