#pragma once

#include <vector>

#include "server/acoustic_model.h"
#include "server/senone_scores.h"

namespace tavimo::server {

// A small network of phone models for scoring a stretch of frames: each phone is three states passed
// left to right, phones are joined by arcs with a cost, and the best pass from a start state to an end
// state costs the summed senone scores along it plus the arcs taken.
class StateGraph {
public:
    struct Phone {
        int entry = 0; // first state
        int exit = 0;  // last state
    };

    Phone AddPhone(const AcousticModel::Senones& senones);
    // An arc from the exit of one phone to the entry of another.
    void Link(const Phone& from, const Phone& to, double cost = 0.0);

    // The cheapest pass over frames [first, last] that enters at the entry of one of `starts` and leaves
    // from the exit of one of `ends`; a very large cost when none fits in the frames.
    double BestCost(const SenoneScores& scores, int first, int last, const std::vector<Phone>& starts,
                    const std::vector<Phone>& ends) const;

private:
    struct Arc {
        int from;
        int to;
        double cost;
    };
    std::vector<int> senones_; // per state
    std::vector<Arc> arcs_;    // self loops and forward steps included
};

} // namespace tavimo::server
