#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace MERAK::LQ {

// Opens web pages (account pages, privacy policy, terms) outside the app. Only absolute http and
// https addresses are opened; any other text (empty, another scheme, white space or control
// characters inside) is ignored, so a setting that is missing or tampered with opens nothing.
//
// Without a display the address is only logged ("NativeUrlHandler: open " + address). The desktop
// front end switches to the system's opener, which runs `xdg-open` with the address as its one
// argument (no shell sees it) and reaps the process on later frames. Main thread only.
class NativeUrlHandler {
public:
    using Opener = std::function<void(const std::string& url)>;

    static void OpenURL(const std::string& url);

    // Whether `url` is an absolute http or https address with a host and no white space or control
    // characters.
    static bool IsWebAddress(std::string_view url);

    // Replaces how addresses are opened (none: back to logging).
    static void SetOpener(Opener opener);
    // Opens through `program` (normally "xdg-open", found on PATH) with the address as its argument.
    static void UseDesktopOpener(std::string program = "xdg-open");
};

} // namespace MERAK::LQ
