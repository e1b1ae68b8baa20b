/*
 * Scans the names once for the closest correction, stopping at the first exact match.
 */
#include "voice/nearest_name.h"

#include "voice/damerau_levenshtein.h"

namespace MERAK::LQ {

std::optional<std::string> NearestName(std::string_view typed, const std::vector<std::string>& names) {
    constexpr int kMostEdits = 2;
    std::optional<std::string> nearest;
    int best = kMostEdits + 1;
    for (const std::string& name : names) {
        const int distance = DamerauLevenshtein::DamerauLevenshteinDistance(typed, name);
        if (distance == 0) return std::nullopt;
        // With best starting at 3, distances 1 and 2 qualify; for a typed "ab", 2 is refused
        // because it equals the length.
        if (distance < best && distance < static_cast<int>(typed.size())) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

} // namespace MERAK::LQ
