#include "cli/reading_split.h"

#include <gtest/gtest.h>

namespace tavimo::cli {
namespace {

TEST(ReadingSplitTest, CutsBetweenTheReadingsWithTheFewestWeighedMistakes) {
    struct Case {
        const char* what;
        Readings readings;
        SplitRule rule;
        std::optional<double> cut;
    };
    const Case cases[] = {
        {"apart: halfway across the gap", {{1, 4, 2}, {10, 8}}, {0.5, 3.0}, 6.0},
        {"apart: the share of the gap", {{1, 4, 2}, {10, 8}}, {0.25, 3.0}, 5.0},
        {"apart: on the accented reading above the gap", {{1, 4, 2}, {10, 8}}, {1.0, 3.0}, 8.0},
        // One accented reading among the correct ones costs less than flagging a correct one.
        {"overlap: miss one accented", {{1, 4, 2}, {3, 10, 8}}, {0.5, 3.0}, 6.0},
        // A correct reading among the accented ones: flagging it costs 3, missing both accented 2.
        {"overlap: a flagged correct weighs more", {{1, 9}, {8, 10}}, {0.5, 3.0}, 9.5},
        {"overlap: a flagged correct weighs less", {{1, 9}, {8, 10}}, {0.5, 0.5}, 4.5},
        {"no accented reading", {{1, 2}, {}}, {0.5, 3.0}, std::nullopt},
        {"all accented below the correct", {{5, 6}, {1, 2}}, {0.5, 3.0}, std::nullopt},
        {"equal values are not cut between", {{2, 2}, {2}}, {0.5, 3.0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.readings, c.rule), c.cut) << c.what;
}

} // namespace
} // namespace tavimo::cli
