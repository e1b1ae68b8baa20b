// Feeds arbitrary bytes, as app links posted to the app, to the link readers and the sponsor check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/log.h"
#include "services/deep_link_receiver.h"
#include "services/deep_links.h"
#include "services/link_inbox.h"
#include "services/social_sdk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Exception), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    (void)MERAK::LQ::LinkInbox::IsAppLink(text);
    (void)MERAK::LQ::DeepLinks::Sponsor(MERAK::LQ::DeepLink::Parse(text));
    (void)MERAK::LQ::UrlDecode(text);
    (void)MERAK::LQ::DeepLinks::LoadData(MERAK::LQ::Facebook::ParameterText(text));
    (void)MERAK::LQ::DeepLinks::LoadData(text);
    return 0;
}
