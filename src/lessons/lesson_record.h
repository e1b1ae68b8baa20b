#pragma once

#include <memory>
#include <string>

#include "model/aggregate_data_provider.h"

namespace MERAK::LQ {

// The lesson record: a prompt's data ("this.data.") and its outcome ("this.results.") addressed
// through one aggregate data object that maps them to two variable keys. Lessons build these on the
// fly and never keep them.
struct LessonRecord {
    using Provider = std::shared_ptr<Common::Model::AggregateDataProvider>;

    // "this.data." -> dataKey, "this.results." -> resultsKey; no data mapping for an empty data key
    // (a record whose outcome alone is cleared).
    static Provider Make(const std::string& dataKey, const std::string& resultsKey);

    // Clears the outcome: ratings, worst word, phonemes, phoneme scores and recognizer become the
    // integer 0; "runtime.audio.time" -1; the held replay clip is released and its slot becomes 0.
    static void ResetResults(Common::Model::AggregateDataProvider& record);
};

// The engine time in seconds (the active frame loop's), 0 before any loop runs.
double EngineTime();

} // namespace MERAK::LQ
