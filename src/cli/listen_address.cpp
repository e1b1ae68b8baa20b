/*
 * Splits at the last colon, so the colons inside "[::1]:8080" stay with the host.
 */
#include "cli/listen_address.h"

#include <exception>

namespace tavimo::cli {

bool SplitListenAddress(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "127.0.0.1";
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        // Trailing characters are refused: for ":80x" used is 2 but 3 characters follow the colon.
        return used == text.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tavimo::cli
