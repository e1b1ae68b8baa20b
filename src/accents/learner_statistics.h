#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "accents/accent_data.h"

namespace MERAK::LQ {

// What `tavimo stats` shows: every phoneme of the inventory with its record (whether or not the voice
// print shows it), the overall rating and the accent statistics, as the stores hold them after
// start-up.
struct LearnerStatistics {
    struct Phoneme {
        std::string ipa;
        std::int32_t attempts = 0;
        float accuracy = 0.0f;
        float coverage = 0.0f;
        bool shown = false; // one of the voice print's dots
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

    std::vector<Phoneme> voicePrint; // every phoneme, inventory order
    std::int32_t overallRating = 0;
    std::vector<Accent> accents; // sheet order

    // Reads the voice print, the rating and every accent's record with its sheet title.
    static LearnerStatistics Collect();

    // {"voice_print": {"overall_rating": n, "phonemes": [{"ipa", "attempts", "accuracy", "coverage",
    //  "shown"}]},
    //  "accents": [{"id", "title", "percent", "coverage", "triggered", "first_triggered", "last_taught"}]}
    // with times as "yyyy-MM-ddTHH:mm:ss" text, null for what never happened; the accuracy of a phoneme
    // never practised is null (the stored 0.5 is no measurement).
    nlohmann::ordered_json ToJson() const;
    // Two aligned tables for a terminal; a phoneme never practised reads "not practised yet".
    std::string ToText() const;
};

} // namespace MERAK::LQ
