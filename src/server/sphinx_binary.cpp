#include "server/sphinx_binary.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tavimo::server {
namespace {

constexpr std::size_t kMaxHeaderBytes = 4096;
constexpr std::uint32_t kByteOrderMark = 0x11223344u;

} // namespace

SphinxBinary OpenSphinxBinary(std::string_view bytes, const std::string& what) {
    auto fault = [&what](const char* problem) { return std::runtime_error(what + ": " + problem); };
    if (bytes.substr(0, 3) != "s3\n") throw fault("no header");
    const std::size_t header_end = bytes.find("endhdr\n");
    if (header_end == std::string_view::npos || header_end > kMaxHeaderBytes) throw fault("no end of header");
    SphinxBinary binary{bytes.substr(0, header_end), header_end + 7};
    std::uint32_t mark = 0;
    if (bytes.size() - binary.body < sizeof mark) throw fault("no byte order mark");
    std::memcpy(&mark, bytes.data() + binary.body, sizeof mark);
    if (mark != kByteOrderMark) throw fault("written in another byte order");
    binary.body += sizeof mark;
    return binary;
}

} // namespace tavimo::server
