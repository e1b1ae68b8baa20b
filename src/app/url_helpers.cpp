/*
 * Builds query addresses and names platforms for them.
 */
#include "app/url_helpers.h"

namespace MERAK::LQ {

std::string Util::CreateURLWithQueryString(const std::string& url,
                                           const std::vector<std::string>& parameters) {
    std::string result = url;
    // "page?a=1" with b=2 and c=3 gives "page?a=1&b=2&c=3". The separator is added even when there
    // are no parameters, so "page" alone becomes "page?".
    result += url.find('?') == std::string::npos ? "?" : "&";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0) result += "&";
        result += parameters[i];
    }
    return result;
}

std::string Util::GetCurrentPlatformString(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::Android:
        return "android";
    case RuntimePlatform::IPhone:
        return "ios";
    case RuntimePlatform::MacOS:
        return "mac";
    case RuntimePlatform::Windows:
        return "windows";
    default:
        return "";
    }
}

} // namespace MERAK::LQ
