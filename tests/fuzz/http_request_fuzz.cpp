// The voice server's request reader over arbitrary bytes, fed whole and then in small pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/http_request_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavimo::server::HttpLimits limits;
    // Low limits let short inputs go past them.
    limits.max_header_bytes = 1024;
    limits.max_body_bytes = 4096;
    // size + 1 offers everything in one call; 7 splits 20 bytes into 7, 7 and 6, as substr
    // shortens the last piece.
    for (std::size_t piece : {size + 1, std::size_t{7}}) {
        tavimo::server::HttpRequestReader reader(limits);
        std::size_t at = 0;
        while (at < size) {
            // Feed may use less than it was given; the rest is offered again on the next turn.
            const std::size_t used = reader.Feed(bytes.substr(at, piece));
            at += used;
            if (reader.Current() == tavimo::server::HttpRequestReader::State::Complete) {
                const auto request = reader.Take();
                if (request.body.size() > limits.max_body_bytes) __builtin_trap();
                (void)request.KeepAlive();
            } else if (reader.Current() == tavimo::server::HttpRequestReader::State::Failed || used == 0) {
                // With nothing used, at would stay put and the loop could spin forever.
                break;
            }
        }
    }
    return 0;
}
