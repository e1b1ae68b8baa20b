/*
 * Blends each accented or correct outcome into a stored percentage per accent, then decides from
 * that percentage and the outcome count whether the accent is triggered. Forcing and removing go
 * through the same check, while GetTriggered only reads the records to choose one accent. Numbers
 * live in AccentData; the sole state here is the practice counter, which stamps trigger changes
 * and finished lessons.
 */
#include <algorithm>

#include "accents/accent_data.h"
#include "accents/accents.h"
#include "model/sheet.h"

namespace MERAK::LQ {
namespace {

Accents::PracticeCounter& Counter() {
    static Accents::PracticeCounter counter;
    return counter;
}

} // namespace

void Accents::SetPracticeCounter(PracticeCounter counter) {
    Counter() = std::move(counter);
}

std::int32_t Accents::PracticeCount() {
    // Calling an empty std::function throws, so without a counter the count is 0.
    return Counter() ? Counter()() : 0;
}

void Accents::CommitResults(const AccentResults* accents) {
    if (!accents) return;
    for (const std::vector<AccentResult>& word : *accents) {
        for (const AccentResult& result : word) {
            if (result.resultType != AccentResultType::CORRECT &&
                result.resultType != AccentResultType::ACCENTED)
                continue;
            if (!AccentData::Exists(result.id)) continue;
            const float p = AccentData::GetPercent(result.id);
            const std::int32_t n = AccentData::GetCoverage(result.id);
            // Below 10 outcomes this is a running mean: n = 3, p = 0.5 and an accented outcome
            // give r = 0.25 and 0.625. From 10 on the weight is fixed: a decay of 0.9 lets each
            // outcome move the percentage by a tenth of the gap.
            const float r = n < coverageRequirement ? 1.0f / static_cast<float>(n + 1)
                                                    : 1.0f - Common::Model::Sheet::Accents::Decay(result.id);
            const float target = result.resultType == AccentResultType::ACCENTED ? 1.0f : 0.0f;
            AccentData::SetPercent(result.id, p * (1.0f - r) + r * target);
            AccentData::SetCoverage(result.id, n + 1);
            CheckTriggered(result.id);
        }
    }
}

void Accents::CheckTriggered(const std::string& id) {
    // Strictly above: a percentage equal to the probability leaves the accent untriggered.
    if (AccentData::GetPercent(id) > Common::Model::Sheet::Accents::Probability(id) &&
        AccentData::GetCoverage(id) >= coverageRequirement) {
        AccentData::SetTriggered(id, PracticeCount());
    } else {
        AccentData::SetUntriggered(id, PracticeCount());
    }
}

std::string Accents::GetTriggered() {
    std::string best;
    std::int32_t bestCount = PracticeCount();
    float bestPercent = 0.0f;
    for (const AccentData::AccentRecord& record : AccentData::Records()) {
        if (!record.triggered) continue;
        const std::int32_t c = std::max(record.lastTaught.count, record.lastIgnored.count);
        const float q = record.percent;
        // The accent left alone longest wins; equal counts go to the higher percentage.
        if (c < bestCount || (c == bestCount && q > bestPercent)) {
            best = record.id;
            bestCount = c;
            bestPercent = q;
        }
    }
    if (best.empty()) return best;
    const std::int64_t since = AccentData::Now().ticks - AccentData::GetPresentedTime(best).ticks;
    // Both limits must still be running to hold the accent back: 5 minutes and 12 phrases give "",
    // 5 minutes and 20 phrases offer it. No runner-up is tried.
    if (since < recencyTime && PracticeCount() - AccentData::GetPresentedCount(best) < recencyCount)
        return {};
    return best;
}

void Accents::CompleteLesson(const std::string& id) {
    if (!AccentData::Exists(id)) return;
    AccentData::SetIgnore(id, PracticeCount());
    AccentData::SetTaught(id, PracticeCount());
}

void Accents::ForceAccent(const std::string& id) {
    AccentData::SetPercent(id, 1.0f);
    AccentData::SetCoverage(id, coverageRequirement);
    CheckTriggered(id);
}

void Accents::RemoveAccent(const std::string& id) {
    AccentData::SetPercent(id, 0.0f);
    CheckTriggered(id);
}

} // namespace MERAK::LQ
