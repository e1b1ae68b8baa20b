#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "accents/accent_data.h"

namespace MERAK::LQ {

// What `tavimo stats` shows: the learner's voice print (the shown phonemes) and accent statistics, as
// the stores hold them after start-up.
struct LearnerStatistics {
    struct Phoneme {
        std::string ipa;
        std::int32_t attempts = 0;
        float accuracy = 0.0f;
        float coverage = 0.0f;
    };
    struct Accent {
        std::string id;
        std::string title;
        float percent = 0.0f;
        std::int32_t coverage = 0;
        bool triggered = false;
        AccentData::TimeRecord firstTriggered;
        AccentData::TimeRecord lastTaught;
    };

    std::vector<Phoneme> voicePrint; // inventory order
    std::int32_t overallRating = 0;
    std::vector<Accent> accents; // sheet order

    // Reads the voice print, the rating and every accent's record with its sheet title.
    static LearnerStatistics Collect();

    // {"voice_print": {"overall_rating": n, "phonemes": [{"ipa", "attempts", "accuracy", "coverage"}]},
    //  "accents": [{"id", "title", "percent", "coverage", "triggered", "first_triggered", "last_taught"}]}
    // with times as "yyyy-MM-ddTHH:mm:ss" text, null for what never happened.
    nlohmann::ordered_json ToJson() const;
    // Two aligned tables for a terminal.
    std::string ToText() const;
};

} // namespace MERAK::LQ
