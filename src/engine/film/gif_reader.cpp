/*
 * Decodes a GIF into a list of whole pictures. DecodeGif checks the signature and file size, then
 * a Decoder reads the header and loops over the blocks. A graphic control is kept in control_
 * until the next image uses it up. For each image ReadFrame unpacks the colour indices, applies
 * the previous frame's disposal to the shared canvas, draws on it and stores a copy. Frames
 * therefore have to be decoded in file order, since each one builds on the canvas left by those
 * before it.
 */
#include "engine/film/gif_reader.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavimo::engine::film {
namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kGraphicControl = 0xF9;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
// Codes are at most 12 bits wide, so the table can hold no more than 4096 entries.
constexpr int kMaxCodes = 4096;

// Reads forward through bytes it does not own. A read beyond the end throws with the name of the
// part that was cut short.
class Cursor {
public:
    explicit Cursor(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t Offset() const { return at_; }

    unsigned char Byte(const std::string& where) {
        Need(1, where);
        return bytes_[at_++];
    }
    int Word(const std::string& where) {
        Need(2, where);
        int value = bytes_[at_] | (bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    // Returns a view into the file's bytes, not a copy, so it is valid only as long as they are.
    std::span<const unsigned char> Take(std::size_t count, const std::string& where) {
        Need(count, where);
        auto taken = bytes_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    // Sub-blocks: a length byte and that many bytes, until a length of 0; their bytes, joined.
    std::vector<unsigned char> SubBlocks(const std::string& where) {
        std::vector<unsigned char> joined;
        for (unsigned char length = Byte(where); length != 0; length = Byte(where)) {
            auto block = Take(length, where);
            joined.insert(joined.end(), block.begin(), block.end());
        }
        return joined;
    }

private:
    void Need(std::size_t count, const std::string& where) const {
        // at_ never exceeds the size, so the difference cannot wrap, and no sum is formed that
        // could overflow.
        if (bytes_.size() - at_ < count) throw std::runtime_error("the file ends inside " + where);
    }

    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
};

using Palette = std::vector<std::array<std::uint8_t, 3>>;

// An empty result means that no table is present. Otherwise the low three bits give the number of
// colours: a value of 1 means 4 colours, taken from 12 bytes.
Palette ReadPalette(Cursor& in, unsigned char packed, const std::string& where) {
    Palette palette;
    if (!(packed & 0x80)) return palette;
    auto bytes = in.Take(3u * (2u << (packed & 0x07)), where);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        palette.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return palette;
}

// The graphic control that applies to the next image.
struct Control {
    // Other values leave the canvas as it is for the next frame.
    int disposal = 0; // 2: cleared after it shows, 3: the picture before it restored
    // -1 matches no drawn index, so every colour is opaque unless the control names one.
    int transparent = -1;
    int centiseconds = 0;
};

Control ReadControl(const std::vector<unsigned char>& data) {
    Control control;
    if (data.size() < 4) return control; // a short control block controls nothing
    // A first byte of 0x09 gives disposal 2 and, through its lowest bit, turns on the transparent
    // index held in the fourth byte.
    control.disposal = (data[0] >> 2) & 0x07;
    if (data[0] & 0x01) control.transparent = data[3];
    control.centiseconds = data[1] | (data[2] << 8);
    return control;
}

// Codes of varying width, read from the lowest bit up; -1 once the data is used up.
class CodeReader {
public:
    explicit CodeReader(const std::vector<unsigned char>& data) : data_(data) {}
    int Next(int bits) {
        // With codes of at most 12 bits, a byte is added only while 11 or fewer are held, so the
        // 32-bit buffer never overflows.
        while (filled_ < bits) {
            if (at_ == data_.size()) return -1;
            buffer_ |= static_cast<std::uint32_t>(data_[at_++]) << filled_;
            filled_ += 8;
        }
        // From the byte 0x8C, two 3-bit reads give 4 and then 1. The two bits left over become the
        // low bits of the next code.
        int code = static_cast<int>(buffer_ & ((1u << bits) - 1));
        buffer_ >>= bits;
        filled_ -= bits;
        return code;
    }

private:
    const std::vector<unsigned char>& data_;
    std::size_t at_ = 0;
    std::uint32_t buffer_ = 0;
    int filled_ = 0;
};

// LZW-decompresses an image's indices. Data that ends before the image is full leaves the rest at
// -1 (not drawn), as viewers of such files show them; a code the table does not hold is an error.
std::vector<int> Decompress(const std::vector<unsigned char>& data, int minCodeSize, std::size_t pixels,
                            const std::string& where) {
    std::vector<int> indices(pixels, -1);
    // With a minimum size of 2, codes 0 to 3 are colours, 4 clears the table, 5 ends the data, 6
    // is the first free entry and reading starts at 3 bits.
    const int clear = 1 << minCodeSize, end = clear + 1;
    // An entry is stored as the code of its string without the last index, plus that last index,
    // so strings share their beginnings.
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> suffix{};
    std::array<std::uint8_t, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i)
        suffix[i] = static_cast<std::uint8_t>(i);
    CodeReader codes(data);
    int codeSize = minCodeSize + 1, next = end + 1, previous = -1;
    std::uint8_t first = 0;
    std::size_t out = 0;
    while (out < pixels) {
        int code = codes.Next(codeSize);
        if (code < 0 || code == end) break;
        if (code == clear) {
            // Entries above the end code need no wiping: a code beyond next is refused, so old
            // ones cannot be reached before they are written again.
            codeSize = minCodeSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        // The first code after a clear has no string before it to extend, so it must be a plain
        // colour and adds no entry.
        if (previous < 0) {
            if (code >= clear) throw std::runtime_error(where + " starts with a code that has no meaning");
            first = static_cast<std::uint8_t>(code);
            indices[out++] = code;
            previous = code;
            continue;
        }
        // A code equal to next is allowed, as it names the entry that this very step is about to
        // add.
        if (code > next || (code == next && next >= kMaxCodes))
            throw std::runtime_error(where + " holds a code its table does not have");
        int depth = 0, walk = code;
        // The entry is the previous string followed by that string's own first index. After code
        // 1, a code 6 that equals next yields 1, 1.
        if (code == next) {
            stack[depth++] = first;
            walk = previous;
        }
        // Collects the string from its last index back to its first. Every prefix is a smaller
        // code than its entry, so the walk ends at a plain colour.
        while (walk >= clear) {
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        first = static_cast<std::uint8_t>(walk);
        stack[depth++] = first;
        // Popping restores the reading order. The bound on out drops whatever part of a string
        // would run past the image.
        while (depth > 0 && out < pixels)
            indices[out++] = stack[--depth];
        // Once the table is full no entries are added, and the existing ones stay in use until a
        // clear code.
        if (next < kMaxCodes) {
            prefix[next] = static_cast<std::uint16_t>(previous);
            suffix[next] = first;
            ++next;
            // The width grows as soon as the next entry needs it: when next reaches 8, codes go
            // from 3 to 4 bits. It stays at 12 when the table is full.
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        previous = code;
    }
    return indices;
}

// Row r of an interlaced image is the row at this place in the picture.
int InterlacedRow(int r, int height) {
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        // Counts the rows of this pass, rounding up. For a height of 10 the passes hold 2, 1, 2
        // and 5 rows, so stored row 3 is the first of the third pass and lands on row 2.
        int rows = height > starts[pass] ? (height - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
        if (r < rows) return starts[pass] + r * steps[pass];
        r -= rows;
    }
    return r;
}

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Sets the rectangle to zero in all four channels, which makes it transparent. The rectangle must
// lie inside the canvas; ReadFrame has checked that for the one it passes.
void Clear(std::vector<std::uint8_t>& canvas, int canvasWidth, const Rect& r) {
    for (int y = r.top; y < r.top + r.height; ++y)
        std::fill_n(canvas.begin() + (std::size_t(y) * canvasWidth + r.left) * 4, std::size_t(r.width) * 4,
                    0);
}

class Decoder {
public:
    Decoder(std::span<const unsigned char> bytes, const GifLimits& limits) : in_(bytes), limits_(limits) {}

    GifPictures Run() {
        ReadHeader();
        for (;;) {
            unsigned char block = in_.Byte("the blocks before the trailer");
            if (block == kTrailer) break;
            if (block == kExtension) {
                unsigned char label = in_.Byte("an extension");
                auto data = in_.SubBlocks("an extension");
                // Data of other extensions is read only to get past it. If several controls
                // precede an image, the last one counts.
                if (label == kGraphicControl) control_ = ReadControl(data);
            } else if (block == kImage) {
                ReadFrame();
            } else {
                throw std::runtime_error("an unknown block (" + std::to_string(block) + ") at byte " +
                                         std::to_string(in_.Offset() - 1));
            }
        }
        if (pictures_.frames.empty()) throw std::runtime_error("the file holds no frame");
        // Moves the result out, so a Decoder is good for one run.
        return std::move(pictures_);
    }

private:
    void ReadHeader() {
        in_.Take(6, "the header"); // the signature, checked before
        int width = in_.Word("the header"), height = in_.Word("the header");
        if (width == 0 || height == 0) throw std::runtime_error("the picture is empty");
        if (width > limits_.maxSide || height > limits_.maxSide)
            throw std::runtime_error("the picture is " + std::to_string(width) + " x " +
                                     std::to_string(height) + " pixels, larger than " +
                                     std::to_string(limits_.maxSide) + " on a side");
        unsigned char packed = in_.Byte("the header");
        in_.Take(2, "the header"); // background colour, aspect: viewers clear to transparent
        global_ = ReadPalette(in_, packed, "the colour table");
        pictures_.width = width;
        pictures_.height = height;
        // The canvas starts fully transparent, so areas that no frame has drawn keep an alpha of
        // 0.
        canvas_.assign(std::size_t(width) * height * 4, 0);
    }

    void ReadFrame() {
        const std::string where = "frame " + std::to_string(pictures_.frames.size() + 1);
        // Braces evaluate their items from left to right, so the four words are read in file
        // order. Parentheses would not promise that in a function call.
        Rect r{in_.Word(where), in_.Word(where), in_.Word(where), in_.Word(where)};
        if (r.width == 0 || r.height == 0) throw std::runtime_error(where + " is empty");
        if (r.left + r.width > pictures_.width || r.top + r.height > pictures_.height)
            throw std::runtime_error(where + " reaches outside the picture");
        unsigned char packed = in_.Byte(where);
        Palette local = ReadPalette(in_, packed, where);
        // A frame's own table replaces the shared one entirely; the two are never merged.
        const Palette& palette = local.empty() ? global_ : local;
        if (palette.empty()) throw std::runtime_error(where + " has no colour table");
        int minCodeSize = in_.Byte(where);
        if (minCodeSize < 2 || minCodeSize > 8)
            throw std::runtime_error(where + " has an LZW code size of " + std::to_string(minCodeSize));
        auto data = in_.SubBlocks(where);
        // Comes before the unpacking, so a frame over the limits is refused before its indices are
        // allocated.
        CheckRoomForAnotherFrame();
        auto indices = Decompress(data, minCodeSize, std::size_t(r.width) * r.height, where);

        // The previous frame's disposal waits until now because its stored picture has to show it
        // undisturbed.
        if (lastDisposal_ == 2) Clear(canvas_, pictures_.width, lastRect_);
        if (lastDisposal_ == 3) canvas_ = restore_;
        // Saved after the earlier disposal and before drawing, so it holds exactly what the next
        // frame should find.
        if (control_.disposal == 3) restore_ = canvas_;
        const bool interlaced = packed & 0x40;
        for (int row = 0; row < r.height; ++row) {
            // Indices are stored in file order; only the target row is rearranged for interlacing.
            int y = r.top + (interlaced ? InterlacedRow(row, r.height) : row);
            for (int x = 0; x < r.width; ++x) {
                int index = indices[std::size_t(row) * r.width + x];
                // A skipped pixel keeps what the canvas already shows, which is how a frame can
                // change only part of the picture. This covers missing data, the transparent
                // colour and indices beyond the palette.
                if (index < 0 || index == control_.transparent || std::size_t(index) >= palette.size())
                    continue;
                auto* pixel = canvas_.data() + (std::size_t(y) * pictures_.width + r.left + x) * 4;
                std::copy(palette[index].begin(), palette[index].end(), pixel);
                pixel[3] = 255;
            }
        }
        // Copies the whole canvas, since later frames go on drawing on it.
        pictures_.frames.push_back({canvas_, control_.centiseconds});
        lastDisposal_ = control_.disposal;
        lastRect_ = r;
        // A control applies to one image, so a frame without its own gets no delay, no
        // transparency and no disposal.
        control_ = {};
    }

    // Counts the frame about to be added. A 2048 x 2048 canvas takes 16 MB, so with the two extra
    // pictures the default 256 MB allows 14 frames.
    void CheckRoomForAnotherFrame() const {
        const std::size_t count = pictures_.frames.size() + 1;
        if (count > std::size_t(limits_.maxFrames))
            throw std::runtime_error("the film has more than " + std::to_string(limits_.maxFrames) +
                                     " frames");
        // Two pictures beyond the frames: the canvas and the one a frame may ask to be restored.
        if (canvas_.size() * (count + 2) > limits_.maxDecodedBytes)
            throw std::runtime_error("the film's frames would take more than " +
                                     std::to_string(limits_.maxDecodedBytes / (1024u * 1024u)) +
                                     " MB to show");
    }

    Cursor in_;
    // A reference, so the limits must outlive the decoder; DecodeGif uses it up within one
    // expression.
    const GifLimits& limits_;
    GifPictures pictures_;
    Palette global_;
    std::vector<std::uint8_t> canvas_;
    std::vector<std::uint8_t> restore_;
    Control control_;
    int lastDisposal_ = 0;
    Rect lastRect_;
};

} // namespace

// Checks the signature before anything is parsed, as ReadHeader skips those six bytes without
// looking at them. A file shorter than that fails the comparison.
GifPictures DecodeGif(std::span<const unsigned char> bytes, const GifLimits& limits) {
    const std::string_view signature(reinterpret_cast<const char*>(bytes.data()),
                                     std::min<std::size_t>(6, bytes.size()));
    if (signature != "GIF87a" && signature != "GIF89a") throw std::runtime_error("it is not a GIF file");
    if (bytes.size() > limits.maxBytes)
        throw std::runtime_error("the file has " + std::to_string(bytes.size()) + " bytes, more than the " +
                                 std::to_string(limits.maxBytes) + " a film may have");
    return Decoder(bytes, limits).Run();
}

} // namespace tavimo::engine::film
