#include "cli/screen_choice.h"

#include <algorithm>
#include <cctype>

namespace tavimo::cli {
namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string UnknownState(const std::vector<std::string>& states, const std::string& asked,
                         const std::string& kind) {
    for (const std::string& state : states) {
        if (SameName(state, asked)) return {};
    }
    std::string message = "there is no " + kind + " \"" + asked + "\"; the " + kind + "s are";
    for (std::size_t i = 0; i < states.size(); ++i)
        message += (i == 0 ? " " : ", ") + states[i];
    return message;
}

} // namespace tavimo::cli
