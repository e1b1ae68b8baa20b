// Feeds arbitrary bytes, as received header lines, to the HTTP client's status and header parsers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    (void)tavimo::engine::ParseStatusLine(line);
    (void)tavimo::engine::ParseHeaderLine(line);
    return 0;
}
