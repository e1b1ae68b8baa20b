/*
 * Checks the edit distance between two strings, where swapping two neighbouring characters counts
 * as one edit, including empty and equal input.
 */
#include <gtest/gtest.h>

#include "voice/damerau_levenshtein.h"

namespace MERAK::LQ {
namespace {

TEST(DamerauLevenshtein, CountsEditsWithAdjacentTranspositionsAsOne) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"", "", 0},         {"", "abc", 3},      {"abcd", "", 4},  {"same", "same", 0},
        {"kitten", "sitting", 3}, {"ab", "ba", 1}, {"abc", "acb", 1}, {"ca", "abc", 3},  // restricted: not 2
        {"hello", "hlelo", 1}, {"abc", "xyz", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DamerauLevenshtein::DamerauLevenshteinDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // The distance must not depend on argument order, so each pair is also tried reversed,
        // which swaps the roles of insertion and deletion.
        EXPECT_EQ(DamerauLevenshtein::DamerauLevenshteinDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace MERAK::LQ
