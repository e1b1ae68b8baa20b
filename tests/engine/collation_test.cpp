/*
 * Sorts words of mixed case, an umlaut, digits and an apostrophe with CultureLess, then checks
 * landmarks in the result and the comparison over each pair.
 */
#include "engine/collation.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavimo::engine {
namespace {

TEST(Collation, OrdersWordsAsADictionaryAndIsTotal) {
    std::vector<std::string> words = {"I'M", "IM", "A", "ZEBRA", "ABLE", "a", "Ä", "B", "100", "I"};
    std::sort(words.begin(), words.end(), CultureLess);
    EXPECT_LT(std::find(words.begin(), words.end(), "A") - words.begin(),
              std::find(words.begin(), words.end(), "ABLE") - words.begin());
    EXPECT_EQ(words.front(), "100");
    EXPECT_EQ(words.back(), "ZEBRA");
    for (const auto& a : words) {
        for (const auto& b : words) {
            // Zero means identical strings only, so "a" and "A" must still compare as different.
            EXPECT_EQ(CultureCompare(a, b) == 0, a == b) << a << " vs " << b;
            EXPECT_EQ(CultureCompare(a, b), -CultureCompare(b, a));
        }
    }
}

}  // namespace
}  // namespace tavimo::engine
