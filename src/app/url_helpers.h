#pragma once

#include <string>
#include <vector>

#include "app/runtime_platform.h"

namespace MERAK::LQ {

// Helpers for the web addresses the app opens.
struct Util {
    // `url`, then "&" when it already holds a "?" and "?" otherwise, then the parameters joined by
    // "&". The parameters are used as given (callers pass fixed, already-encoded pairs).
    static std::string CreateURLWithQueryString(const std::string& url,
                                                const std::vector<std::string>& parameters);

    // "android", "ios", "mac" or "windows"; "" on any other platform (Linux among them).
    static std::string GetCurrentPlatformString(RuntimePlatform platform = CurrentPlatform());
};

} // namespace MERAK::LQ
