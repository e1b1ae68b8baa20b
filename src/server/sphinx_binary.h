#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavimo::server {

// The mark that follows the header, as read on this machine when the file has its byte order.
inline constexpr std::uint32_t kByteOrderMark = 0x11223344u;

// The opening the decoder's binary files share, its score logs and the model's matrices alike: a text
// header of "key value" lines from "s3" to "endhdr", then a byte order mark.
struct SphinxBinary {
    std::string_view header; // the lines before "endhdr"
    std::size_t body = 0;    // offset of the first byte after the mark
};

// Throws std::runtime_error, its message starting with `what`, when the header is missing, runs past
// a few kilobytes, or the mark is absent or of another byte order.
SphinxBinary OpenSphinxBinary(std::string_view bytes, const std::string& what);

// Reads the little-endian fields of a model file front to back, refusing to read past its end: each
// fault throws std::runtime_error, its message starting with `what`.
class ModelFileReader {
public:
    ModelFileReader(std::string_view bytes, std::size_t at, std::string what);

    [[noreturn]] void Fault(const std::string& problem) const;
    template <typename T> T Next(const char* field) {
        T value;
        std::memcpy(&value, Take(sizeof(T), field).data(), sizeof(T));
        return value;
    }
    std::string_view Take(std::size_t count, const char* field);
    // A text up to its zero byte, which is passed over.
    std::string CString(const char* field);
    void AlignTo(std::size_t boundary);
    // Refuses a count of records of `size` bytes that the rest of the input cannot hold.
    void CheckRoom(std::int64_t count, std::size_t size, const char* records) const;
    std::size_t Left() const { return bytes_.size() - at_; }

private:
    std::string_view bytes_;
    std::size_t at_;
    std::string what_;
};

} // namespace tavimo::server
