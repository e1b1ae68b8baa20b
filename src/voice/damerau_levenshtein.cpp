/*
 * Fills the edit-distance table row by row, where cell j of row i is the distance between the
 * first i bytes of a and the first j bytes of b.
 */
#include "voice/damerau_levenshtein.h"

#include <algorithm>
#include <vector>

namespace MERAK::LQ {

int DamerauLevenshtein::DamerauLevenshteinDistance(std::string_view a, std::string_view b) {
    if (a.empty()) return static_cast<int>(b.size());
    if (b.empty()) return static_cast<int>(a.size());
    const std::size_t width = b.size() + 1;
    // Three rows suffice: a transposition looks back two rows.
    std::vector<int> twoBack(width), previous(width), current(width);
    for (std::size_t j = 0; j < width; ++j) previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j < width; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // For "ab" and "ba" the last cell is 2 by single edits; the swap gives twoBack[0] + 1
            // = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], twoBack[j - 2] + cost);
        }
        // The finished row becomes previous, and the oldest row's storage is reused as current.
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace MERAK::LQ
