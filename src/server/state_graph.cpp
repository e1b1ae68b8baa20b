/*
 * Finds the cheapest pass through a network of phones by dynamic programming, frame by frame, with
 * one running cost per state. AddPhone and Link build the network first; BestCost leaves it
 * unchanged, so one graph can score many stretches. A Phone holds state indices and means
 * something only in the graph that returned it.
 */
#include "server/state_graph.h"

#include <algorithm>

namespace tavimo::server {
namespace {

// The cost of a state no pass has reached. Adding an arc's ordinary cost to it rounds back to the
// same double, so "< kNever" tells the reached states.
constexpr double kNever = 1e30;

} // namespace

StateGraph::Phone StateGraph::AddPhone(const AcousticModel::Senones& senones) {
    const int entry = static_cast<int>(senones_.size());
    // No arc skips a state, so a pass needs at least three frames to get through a phone.
    for (int k = 0; k < 3; ++k) {
        senones_.push_back(senones[static_cast<std::size_t>(k)]);
        arcs_.push_back({entry + k, entry + k, 0.0});
        if (k > 0) arcs_.push_back({entry + k - 1, entry + k, 0.0});
    }
    return {entry, entry + 2};
}

void StateGraph::Link(const Phone& from, const Phone& to, double cost) {
    arcs_.push_back({from.exit, to.entry, cost});
}

double StateGraph::BestCost(const SenoneScores& scores, int first, int last, const std::vector<Phone>& starts,
                            const std::vector<Phone>& ends) const {
    if (first < 0 || last >= scores.Frames() || first > last) return kNever;
    std::vector<double> cost(senones_.size(), kNever);
    for (const Phone& start : starts)
        cost[static_cast<std::size_t>(start.entry)] =
            scores.At(first, senones_[static_cast<std::size_t>(start.entry)]);
    std::vector<double> next(senones_.size());
    for (int t = first + 1; t <= last; ++t) {
        // Costs go from one array to another so that each frame takes exactly one arc; updated in
        // place, a pass could run through several states within a frame.
        std::fill(next.begin(), next.end(), kNever);
        for (const Arc& arc : arcs_) {
            const double through = cost[static_cast<std::size_t>(arc.from)] + arc.cost;
            double& to = next[static_cast<std::size_t>(arc.to)];
            to = std::min(to, through);
        }
        for (std::size_t s = 0; s < next.size(); ++s) {
            if (next[s] < kNever) next[s] += scores.At(t, senones_[s]);
        }
        cost.swap(next);
    }
    double best = kNever;
    for (const Phone& end : ends)
        best = std::min(best, cost[static_cast<std::size_t>(end.exit)]);
    return best;
}

} // namespace tavimo::server
