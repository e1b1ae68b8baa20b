/*
 * Walks `own` once, matching `alternate` in order, so own {A, B, C} against {A, C} gives {1}.
 */
#include "cli/dropped_phones.h"

namespace tavimo::cli {

std::vector<std::size_t> DroppedPhones(const std::vector<std::string>& own,
                                       const std::vector<std::string>& alternate) {
    if (alternate.size() >= own.size()) return {};
    std::vector<std::size_t> dropped;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (kept < alternate.size() && own[i] == alternate[kept])
            ++kept;
        else
            dropped.push_back(i);
    }
    // Phones of `alternate` still unmatched mean that more changed than omissions.
    if (kept < alternate.size()) return {};
    return dropped;
}

} // namespace tavimo::cli
