#include "server/state_graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavimo::server {
namespace {

// Six senones: phone A owns 0-2, phone B owns 3-5. Each frame scores the senones of one state of one
// phone as a perfect fit (0) and every other senone 10.
SenoneScores Frames(const std::vector<int>& best_senone_per_frame) {
    std::string log = "s3\nn_sen 6\nendhdr\n";
    const std::uint32_t mark = 0x11223344u;
    log.append(reinterpret_cast<const char*>(&mark), sizeof mark);
    for (const int best : best_senone_per_frame) {
        std::vector<std::int16_t> frame = {6, 10, 10, 10, 10, 10, 10};
        frame[static_cast<std::size_t>(best) + 1] = 0;
        log.append(reinterpret_cast<const char*>(frame.data()), frame.size() * sizeof(std::int16_t));
    }
    return SenoneScores::Parse(log, 6);
}

constexpr AcousticModel::Senones kA = {0, 1, 2};
constexpr AcousticModel::Senones kB = {3, 4, 5};

TEST(StateGraphTest, FindsTheCheapestPassThroughTheLinkedPhones) {
    // A for three frames, then B for four.
    const SenoneScores scores = Frames({0, 1, 2, 3, 4, 4, 5});
    StateGraph chain;
    const auto a = chain.AddPhone(kA);
    const auto b = chain.AddPhone(kB);
    chain.Link(a, b, 7.0);
    EXPECT_DOUBLE_EQ(chain.BestCost(scores, 0, 6, {a}, {b}), 7.0); // the arc is the only cost
    // Ending inside the first phone: its three states over the first three frames fit exactly.
    EXPECT_DOUBLE_EQ(chain.BestCost(scores, 0, 2, {a}, {a}), 0.0);
    // The order reversed: every frame is judged by the wrong model.
    StateGraph reversed;
    const auto b2 = reversed.AddPhone(kB);
    const auto a2 = reversed.AddPhone(kA);
    reversed.Link(b2, a2);
    EXPECT_GT(reversed.BestCost(scores, 0, 6, {b2}, {a2}), 40.0);
}

TEST(StateGraphTest, APassThatCannotFitCostsNeverAndBadRangesAreRefused) {
    const SenoneScores scores = Frames({0, 1, 2, 3, 4});
    StateGraph chain;
    const auto a = chain.AddPhone(kA);
    const auto b = chain.AddPhone(kB);
    chain.Link(a, b);
    // Two phones need six frames.
    EXPECT_GE(chain.BestCost(scores, 0, 4, {a}, {b}), 1e29);
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{-1, 3}, {0, 5}, {3, 2}})
        EXPECT_GE(chain.BestCost(scores, first, last, {a}, {a}), 1e29) << first << "-" << last;
}

} // namespace
} // namespace tavimo::server
