#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/history_content.h"

namespace MERAK::LQ::Content {

// The terms that make a phrase's score, in the order they are added.
struct ScoreTerms {
    float rarity = 0;    // 10 x Rarity: how long ago and how often the phrase was used
    float length = 0;    // how well its number of phonemes suits practice
    float industry = 0;  // 4 when its tags hold the learner's industry
    float level = 0;     // only while the learner's rating is below 50
    float coverage = 0;  // 1 when one of its accents has been judged 9 times or fewer
    float language = 0;  // 1 when one of its accents is typical of the learner's first language
    float weak = 0;      // 1 when one of its accents is weak (coverage 6 to 9, above half accented)
    bool scored = false; // false: not valid, or locked outside the learner's industry (score 0)
    float Total() const;
};

// What the score knows of the learner.
struct LearnerParameters {
    std::int32_t number = 0; // the use counter
    std::int32_t level = 0;
    std::int32_t rating = 0;
    std::string tag;      // the chosen industry
    std::string language; // the first language
};

// Scores phrases for one learner state and one reading of the accent statistics, taken when it is
// made, so that a whole pass sees one consistent state while the main thread goes on changing
// them. Made on the scorer's thread (AccentData's reads are safe there).
class LessonScorer {
public:
    // The accent statistics of the content's accents.
    LessonScorer(LearnerParameters learner, const HistoryContent& content);

    static float Length(std::int64_t phonemes) {
        const float off = 0.1f * static_cast<float>(phonemes - 15);
        return std::max(0.0f, 1.0f - off * off);
    }
    // 0 until 10 uses have passed, then growing with the uses since, plus the novelty.
    float Rarity(std::int32_t lastUsedCount, std::int32_t timesUsed) const {
        const std::int64_t d = static_cast<std::int64_t>(learner_.number) - lastUsedCount;
        if (d < 10) return 0.0f;
        const float novelty = 1.0f / static_cast<float>(static_cast<std::int64_t>(timesUsed) + 1);
        if (d <= 1000) return static_cast<float>(d) / 1000.0f + novelty;
        return 2.0f - 1.0f / static_cast<float>(d - 1000) + novelty;
    }

    // The terms of a valid phrase with its counters, phoneme count and accents (as positions in the
    // content's accents; -1 for one it does not have).
    ScoreTerms Terms(const HistoryLesson& lesson, std::int32_t lastUsedCount, std::int32_t timesUsed,
                     std::int64_t phonemes, std::span<const int> accents) const {
        ScoreTerms terms;
        const bool ofIndustry = !learner_.tag.empty() && std::find(lesson.tags.begin(), lesson.tags.end(),
                                                                   learner_.tag) != lesson.tags.end();
        if (lesson.locked && !ofIndustry) return terms;
        terms.scored = true;
        terms.rarity = 10.0f * Rarity(lastUsedCount, timesUsed);
        terms.length = Length(phonemes);
        terms.industry = ofIndustry ? 4.0f : 0.0f;
        if (learner_.rating < 50)
            terms.level = 10.0f * static_cast<float>(2 - std::abs(learner_.level - lesson.level));
        for (int accent : accents) {
            if (accent < 0 || static_cast<size_t>(accent) >= facts_.size()) continue;
            const AccentFacts& facts = facts_[static_cast<size_t>(accent)];
            terms.coverage = facts.lowCoverage ? 1.0f : terms.coverage;
            terms.language = facts.ofLanguage ? 1.0f : terms.language;
            terms.weak = facts.weak ? 1.0f : terms.weak;
        }
        return terms;
    }

private:
    // What the accents of a phrase need to know of the accent statistics.
    struct AccentFacts {
        bool lowCoverage = false; // judged 9 times or fewer
        bool ofLanguage = false;  // typical of the learner's first language
        bool weak = false;        // coverage 6 to 9 and above half accented
    };
    LearnerParameters learner_;
    std::vector<AccentFacts> facts_; // by position in the content's accents
};

} // namespace MERAK::LQ::Content
