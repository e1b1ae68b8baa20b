#pragma once

#include <string>

namespace tavimo::cli {

// "WxH" with both whole numbers between 1 and 8192; false for anything else.
bool ParseScreenSize(const std::string& text, int& width, int& height);

} // namespace tavimo::cli
