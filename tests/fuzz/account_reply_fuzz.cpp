// Feeds arbitrary bytes, as replies of the account service and as app-link tokens, to their readers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/account_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)MERAK::LQ::ReadAuthResult(text);
    (void)MERAK::LQ::ReadTokenCheckReply(text);
    (void)MERAK::LQ::ReadUserInfo(text);
    (void)MERAK::LQ::IsWellFormedJwt(text);
    (void)MERAK::LQ::MaskToken(text);
    return 0;
}
