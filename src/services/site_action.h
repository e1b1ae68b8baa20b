#pragma once

#include <string>

namespace MERAK::LQ {

// The account web site's action pages (login, logout, register, manage), opened through the app's
// web-page opener (NativeUrlHandler).
class SiteAction {
public:
    // "env.site_action_url" followed ("?" or, when it has one already, "&") by "app=tavimo",
    // "platform=" + the platform's name ("" on the desktop) and "action=" + action; empty when no
    // site address is configured.
    static std::string Address(const std::string& action);
    // Opens the page; nothing happens without a site address.
    static void Open(const std::string& action);
};

} // namespace MERAK::LQ
