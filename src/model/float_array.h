#pragma once

#include <vector>

#include "model/value.h"

namespace MERAK::Common::Model {

// A list of floats kept in a variable (the store has no float list of its own): word ratings and
// phoneme scores ("this.results.ratings", "this.results.phoneme_scores").
struct FloatArray : Object {
    FloatArray() = default;
    explicit FloatArray(std::vector<float> values) : values(std::move(values)) {}
    std::vector<float> values;
};

} // namespace MERAK::Common::Model
