#pragma once

#include <string>

namespace tavimo::cli {

// Splits a --listen value, "HOST:PORT", "[V6]:PORT" or ":PORT" (loopback), into its host and port
// (0 to 65535). False when it is none of these.
bool SplitListenAddress(const std::string& text, std::string& host, int& port);

} // namespace tavimo::cli
