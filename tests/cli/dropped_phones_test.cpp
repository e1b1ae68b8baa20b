/*
 * Checks that DroppedPhones gives the positions of a word's own phones that an alternate leaves
 * out, and an empty list when the alternate adds, replaces or reorders a phone.
 */
#include "cli/dropped_phones.h"

#include <gtest/gtest.h>

namespace tavimo::cli {
namespace {

TEST(DroppedPhonesTest, FindsThePhonesAnAlternateLeavesOutAndNothingElse) {
    using Phones = std::vector<std::string>;
    struct Case {
        const char* what;
        Phones own;
        Phones alternate;
        std::vector<std::size_t> dropped;
    };
    // Matching B AA1 B B with B AA1 B from the left pairs positions 0 to 2 and leaves 3. One
    // replaced phone empties the whole answer, even with HH missing too.
    const Case cases[] = {
        {"a silent h", {"HH", "AW1", "S"}, {"AW1", "S"}, {0}},
        {"a dropped final d", {"B", "AE1", "D"}, {"B", "AE1"}, {2}},
        {"two sounds left out", {"HH", "AW1", "S"}, {"AW1"}, {0, 2}},
        {"of a doubled phone, the later", {"B", "AA1", "B", "B"}, {"B", "AA1", "B"}, {3}},
        {"a replaced sound as well", {"HH", "AW1", "S"}, {"AW1", "Z"}, {}},
        {"a replaced sound alone", {"B", "AE1", "D"}, {"B", "AE1", "T"}, {}},
        {"an added sound", {"S", "K"}, {"EH", "S", "K"}, {}},
        {"the same phones", {"B", "AE1", "D"}, {"B", "AE1", "D"}, {}},
        {"the phones in another order", {"AW1", "HH", "S"}, {"S", "AW1"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DroppedPhones(c.own, c.alternate), c.dropped) << c.what;
}

} // namespace
} // namespace tavimo::cli
