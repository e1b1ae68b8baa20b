#pragma once

#include <optional>
#include <vector>

namespace tavimo::cli {

// One measure over the readings of a word (correct) and of its accented alternate (accented), one value
// per reading, that grows when the accent is said.
struct Readings {
    std::vector<double> correct;
    std::vector<double> accented;
};

// Where the cut between the two readings goes.
struct SplitRule {
    // Where the cut sits between the two readings around it (0: on the lower one).
    double gap_share = 0.5;
    // How many accented readings missed a correct one flagged is worth.
    double flag_weight = 1000.0;
};

// The value past which a reading counts as accented with the fewest mistakes over `readings`; among
// cuts that make as few, the highest. None when no cut does better than hearing every reading as
// correct.
std::optional<double> Split(const Readings& readings, const SplitRule& rule);

} // namespace tavimo::cli
