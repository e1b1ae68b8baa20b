#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/experiments/plonket_model.h"

namespace Plonket {

// Reads the experiments file: an "experiments" section (id, canUpdate, deployedDate) and a
// "variants" section (id, experiment id, weight, value) whose header marks the experiment column as
// the reference column ("id@[experiments]"), which builds each experiment's variant list. Content
// errors (a variant of an experiment not defined before it, a canUpdate other than true or false, a
// weight that is not a number, rows too short for their columns) skip the row with a warning.
class TSVParser {
public:
    // No value, and `error` says why, when the bytes are not a file of sections at all.
    static std::optional<Model::ExperimentModel> parse(std::string_view text, std::string* error = nullptr);
};

} // namespace Plonket
