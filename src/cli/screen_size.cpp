/*
 * Splits the text at its first x and requires each half to be used up whole, so 720x1280 gives 720
 * and 1280 while 720x1280x2 fails.
 */
#include "cli/screen_size.h"

#include <charconv>
#include <string_view>

namespace tavimo::cli {

bool ParseScreenSize(const std::string& text, int& width, int& height) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](std::string_view part, int& value) {
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size() && value >= 1 &&
               value <= 8192;
    };
    // When only the height fails, width has already been written.
    return number(std::string_view(text).substr(0, x), width) &&
           number(std::string_view(text).substr(x + 1), height);
}

} // namespace tavimo::cli
