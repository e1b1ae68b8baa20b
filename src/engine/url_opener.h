#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavimo::engine {

// True for an absolute "http" or "https" address with a host and nothing a browser command line
// could misread: no blanks, no control characters, no leading "-".
bool IsWebAddress(std::string_view url);

// Opens web pages in the desktop's browser. The opener program ("xdg-open" unless replaced) is run
// directly with the address as its only argument, never through a shell, so no character of the
// address can become a command. Anything that is not a web address is refused. Main thread only.
class UrlOpener {
public:
    static UrlOpener& Instance();

    // Starts the opener for `url` without waiting for it. False (and a log line) when the address is
    // refused or the program could not be started.
    bool Open(std::string_view url);

    // The program run for each address (found on PATH when it has no slash); for tests and desktops
    // that want another one.
    void SetProgram(std::string program) { program_ = std::move(program); }

private:
    // Collects openers that have ended, so none is left as a zombie.
    void Reap();

    std::string program_ = "xdg-open";
    std::vector<int> running_;
};

} // namespace tavimo::engine
