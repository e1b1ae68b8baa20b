/*
 * Checks the text header and byte order mark that open a binary file, then hands out the fields
 * behind them through a cursor that never moves back. OpenSphinxBinary gives the offset at which a
 * ModelFileReader can start, and what Take returns is a view into the caller's bytes, which must
 * outlive it.
 */
#include "server/sphinx_binary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tavimo::server {
namespace {

constexpr std::size_t kMaxHeaderBytes = 4096;

} // namespace

SphinxBinary OpenSphinxBinary(std::string_view bytes, const std::string& what) {
    auto fault = [&what](const char* problem) { return std::runtime_error(what + ": " + problem); };
    if (bytes.substr(0, 3) != "s3\n") throw fault("no header");
    const std::size_t header_end = bytes.find("endhdr\n");
    if (header_end == std::string_view::npos || header_end > kMaxHeaderBytes) throw fault("no end of header");
    // 7 is the length of "endhdr\n", so `body` first points at the mark and moves past it once the
    // mark has been checked.
    SphinxBinary binary{bytes.substr(0, header_end), header_end + 7};
    std::uint32_t mark = 0;
    if (bytes.size() - binary.body < sizeof mark) throw fault("no byte order mark");
    std::memcpy(&mark, bytes.data() + binary.body, sizeof mark);
    if (mark != kByteOrderMark) throw fault("written in another byte order");
    binary.body += sizeof mark;
    return binary;
}

// A start beyond the end is pulled back to it: every later "size less at_" relies on at_ never
// passing the size, or it would wrap to a huge number.
ModelFileReader::ModelFileReader(std::string_view bytes, std::size_t at, std::string what)
    : bytes_(bytes), at_(std::min(at, bytes.size())), what_(std::move(what)) {}

void ModelFileReader::Fault(const std::string& problem) const {
    throw std::runtime_error(what_ + ": " + problem);
}

std::string_view ModelFileReader::Take(std::size_t count, const char* field) {
    // Compares with what is left instead of adding `count` to at_, a sum that a huge count could
    // overflow.
    if (bytes_.size() - at_ < count) Fault(std::string("ends inside ") + field);
    const std::string_view part = bytes_.substr(at_, count);
    at_ += count;
    return part;
}

std::string ModelFileReader::CString(const char* field) {
    const std::size_t end = bytes_.find('\0', at_);
    if (end == std::string_view::npos) Fault(std::string("ends inside ") + field);
    std::string text(bytes_.substr(at_, end - at_));
    at_ = end + 1;
    return text;
}

void ModelFileReader::AlignTo(std::size_t boundary) {
    // Offsets count from the start of the input, not from where reading began: with a boundary of
    // 4, 13 becomes 16 and 16 stays.
    at_ = std::min(bytes_.size(), (at_ + boundary - 1) / boundary * boundary);
}

void ModelFileReader::CheckRoom(std::int64_t count, std::size_t size, const char* records) const {
    if (count < 0 || static_cast<std::uint64_t>(count) * size > bytes_.size() - at_)
        Fault(std::string("counts more ") + records + " than it holds");
}

} // namespace tavimo::server
