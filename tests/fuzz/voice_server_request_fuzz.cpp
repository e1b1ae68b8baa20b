// The voice server's readers of request bytes: the /api JSON body, the Cookie header and the audio
// body. Each must refuse bad input with a message, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/api_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)tavimo::server::ParseApiRequest(bytes, error);
    (void)tavimo::server::CookieValue(bytes, "tavimo_session");
    std::vector<std::int16_t> samples;
    (void)tavimo::server::AppendPcm(bytes, samples);
    return 0;
}
