/*
 * Sums a phrase's score terms and, when a scorer is made, boils the accent statistics down to
 * three flags per accent of the content, which Terms then looks up by position.
 */
#include "content/lesson_scorer.h"

#include "accents/accent_data.h"

namespace MERAK::LQ::Content {

float ScoreTerms::Total() const {
    if (!scored) return 0.0f;
    float total = rarity;
    total += length;
    total += industry;
    total += level;
    total += coverage;
    total += language;
    total += weak;
    return total;
}

LessonScorer::LessonScorer(LearnerParameters learner, const HistoryContent& content)
    : learner_(std::move(learner)), facts_(content.accents.size()) {
    for (const AccentData::AccentRecord& record : AccentData::Records()) {
        const int at = content.AccentIndex(record.id);
        // Records the content does not use are skipped, and an accent without a record keeps its
        // flags false, adding nothing to a score.
        if (at < 0) continue;
        const bool lowCoverage = record.coverage <= 9;
        facts_[static_cast<size_t>(at)] = {
            lowCoverage, !learner_.language.empty() && record.dialects.contains(learner_.language),
            record.coverage >= 6 && lowCoverage && record.percent > 0.5f};
    }
}

} // namespace MERAK::LQ::Content
