/*
 * Checks whether the lengths written inside a WAV file agree with each other and with the file's
 * size, and describes the first mismatch. It compares the overall length, then steps from chunk
 * header to chunk header, and last compares the audio length with the frame size. The audio itself
 * is not read. No value means no problem was found, but also that the start could not be read or
 * is not a WAV header.
 */
#include "engine/wav_layout.h"

#include <array>
#include <cstring>

namespace tavimo::engine {
namespace {

struct Chunk {
    std::array<char, 4> id;
    std::uint32_t length;
};

// Built by shifts, so the byte order of the machine does not matter: 24 08 00 00 read as
// little-endian is 0x824, or 2084.
std::uint32_t Word(const unsigned char* bytes, bool bigEndian) {
    if (bigEndian) {
        return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
    }
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[1]} << 8) | bytes[0];
}

// The quotes keep the trailing blank of a name such as "fmt " visible in the message.
std::string Name(const std::array<char, 4>& id) {
    std::string name;
    for (char c : id)
        name += (c >= 0x20 && c < 0x7f) ? c : '?';
    return "\"" + name + "\"";
}

} // namespace

std::optional<std::string> WavLayoutProblem(const ByteReader& read, std::uint64_t size) {
    std::array<unsigned char, 12> head{};
    if (size < head.size() || !read(0, head)) return std::nullopt;
    const bool little = std::memcmp(head.data(), "RIFF", 4) == 0;
    // RIFX is the same layout with big-endian numbers, so this flag steers each number read below.
    const bool big = std::memcmp(head.data(), "RIFX", 4) == 0;
    if ((!little && !big) || std::memcmp(head.data() + 8, "WAVE", 4) != 0) return std::nullopt;

    // One pad byte after the last chunk is allowed either way: writers differ on counting it.
    const std::uint64_t end = 8 + std::uint64_t{Word(head.data() + 4, big)};
    // The length field does not count the first eight bytes, which is why 8 was added. For a file
    // of 100 bytes, ends of 99, 100 and 101 pass this check and the next; 98 and 102 do not.
    if (end > size + 1) {
        return "the header gives " + std::to_string(end) + " bytes, the file holds " + std::to_string(size) +
               " (cut short, or written by a tool that never filled in the length)";
    }
    if (end + 1 < size) {
        return "the header gives " + std::to_string(end) + " bytes, the file holds " + std::to_string(size) +
               " (something follows the audio the header describes)";
    }
    std::optional<std::uint32_t> blockAlign;
    std::optional<std::uint32_t> dataLength;
    std::uint64_t at = head.size();
    while (at + 8 <= end) {
        std::array<unsigned char, 8> header{};
        if (!read(at, header)) return "a chunk header at byte " + std::to_string(at) + " cannot be read";
        Chunk chunk{{static_cast<char>(header[0]), static_cast<char>(header[1]), static_cast<char>(header[2]),
                     static_cast<char>(header[3])},
                    Word(header.data() + 4, big)};
        // Chunk names are four printable characters: anything else is audio or padding that a length
        // before it failed to cover.
        for (char c : chunk.id) {
            if (c < 0x20 || c > 0x7e)
                return "the lengths before byte " + std::to_string(at) + " do not cover the data";
        }
        // Summed in 64 bits, so a huge 32-bit length cannot wrap round and appear to fit.
        const std::uint64_t chunkEnd = at + 8 + chunk.length;
        if (chunkEnd > end) {
            return "the chunk " + Name(chunk.id) + " gives " + std::to_string(chunk.length) + " bytes, " +
                   std::to_string(end - at - 8) + " remain";
        }
        // The frame size is the two bytes at offset 12 of this chunk, so 14 bytes must be present.
        // A later format chunk replaces the value, whereas the first data chunk is the one kept.
        if (std::memcmp(chunk.id.data(), "fmt ", 4) == 0 && chunk.length >= 14) {
            std::array<unsigned char, 2> align{};
            if (!read(at + 8 + 12, align)) return "the format chunk cannot be read";
            blockAlign =
                big ? (std::uint32_t{align[0]} << 8) | align[1] : (std::uint32_t{align[1]} << 8) | align[0];
        } else if (std::memcmp(chunk.id.data(), "data", 4) == 0 && !dataLength) {
            dataLength = chunk.length;
        }
        // Chunks start at even distances, so an odd length is followed by a pad byte: a chunk at
        // 36 with length 5 ends at 49 and the next begins at 50.
        at = chunkEnd + (chunk.length & 1u);
    }
    // Fewer than eight bytes can be left here. One is accepted as padding, two to seven are
    // reported. When the pad of an odd last chunk was not counted, the position is one past the
    // end and passes.
    if (at < end && at + 1 != end)
        return "the last " + std::to_string(end - at) + " bytes are not a whole chunk";
    if (!dataLength) return "it holds no data chunk";
    // A frame size of zero would divide by zero, so it skips the check, as does a missing one.
    // With 4-byte frames, 1002 bytes leave 2 over and are reported.
    if (blockAlign && *blockAlign > 0 && *dataLength % *blockAlign != 0) {
        return "the data chunk gives " + std::to_string(*dataLength) + " bytes, not a whole number of " +
               std::to_string(*blockAlign) + "-byte frames";
    }
    return std::nullopt;
}

} // namespace tavimo::engine
