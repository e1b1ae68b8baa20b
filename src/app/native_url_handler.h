#pragma once

#include <functional>
#include <string>

namespace MERAK::LQ {

// Opens web pages (account pages, privacy policy, terms) outside the app. Only absolute http and
// https addresses are opened (engine::IsWebAddress); any other text is ignored, so a setting that is
// missing or tampered with opens nothing.
//
// Without a display the address is only logged ("NativeUrlHandler: open " + address). The desktop
// front end switches to the system's opener (engine::UrlOpener: `xdg-open` with the address as its
// one argument, no shell). Main thread only.
class NativeUrlHandler {
public:
    using Opener = std::function<void(const std::string& url)>;

    static void OpenURL(const std::string& url);

    // Replaces how addresses are opened (none: back to logging).
    static void SetOpener(Opener opener);
    // Opens through the desktop's browser.
    static void UseDesktopOpener();
};

} // namespace MERAK::LQ
