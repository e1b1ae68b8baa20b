#pragma once

#include <string>

namespace MERAK::LQ {

// The in-app browser tab. On the desktop a web page opens in the desktop's browser; an address that
// is not an absolute http or https one is refused (logged) and nothing opens.
class CustomTabs {
public:
    static bool OpenURL(const std::string& url);
};

} // namespace MERAK::LQ
