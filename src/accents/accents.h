#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "voice/accent_result.h"

namespace MERAK::LQ {

// The accent catalogue and the rules of the accent statistics.
//
// Catalogue: which accents can show in a word, text or lesson, and what a word sounds like with an
// accent (its alternate, a lexicon key). Filled once by Init at start-up from the accents sheet and
// read-only afterwards, so any thread may read it once Init has returned.
//
// Rules: learning from committed outcomes, the trigger rule, the choice of the accent to teach, the end
// of a teach lesson, and the commands that force or remove an accent. They work on AccentData and run
// on the main thread.
class Accents {
public:
    // Outcomes needed before an accent can trigger, and until which outcomes are averaged evenly.
    static constexpr std::int32_t coverageRequirement = 10;
    // Phrases that must pass after a teach lesson before the accent is offered again, unless enough
    // time has passed.
    static constexpr std::int32_t recencyCount = 20;
    // Ticks (100 ns) that must pass after a teach lesson before the accent is offered again, unless
    // enough phrases have passed: 10 minutes.
    static constexpr std::int64_t recencyTime = 10LL * 60 * 10'000'000;

    // Initialises the accent statistics (which loads their file), then fills the catalogue from
    // "sheet.accents". Calling it again starts the catalogue afresh.
    static void Init();

    static bool WordHasAccent(std::string_view word);
    static bool WordHasAccent(std::string_view word, std::string_view accent);
    // The alternate of a word the accent lists (ask WordHasAccent first); "" when it lists none.
    static std::string GetWordAlternative(std::string_view word, std::string_view id);

    // The accents that can show in the lesson's text ("sheet.lessons.<id>.text").
    static std::vector<std::string> PotentialAccents(std::string_view id);
    static std::vector<std::string> PotentialAccentsFromText(std::string_view text);
    // For each key in order that some accent lists, all its accents in entry order. Duplicates stay.
    static std::vector<std::string> PotentialAccents(const std::vector<std::string>& key);

    // The accent ids of the sheet, in sheet order, as Init read them.
    static const std::vector<std::string>& Ids();

    // --- rules

    // Learns from one recording's outcomes; none (a null pointer) does nothing.
    static void CommitResults(const AccentResults* accents);
    static void CommitResults(const AccentResults& accents) { CommitResults(&accents); }
    // Triggered when the percentage is above the accent's "probability" with enough coverage;
    // untriggered otherwise.
    static void CheckTriggered(const std::string& id);
    // The triggered accent to teach next, or "" when there is none or the chosen one was taught too
    // recently.
    static std::string GetTriggered();
    // The learner left the accent's teach lesson.
    static void CompleteLesson(const std::string& id);
    // QA: the accent counts as fully detected (unless its "probability" is 1 or more).
    static void ForceAccent(const std::string& id);
    // QA: the accent's detection is cleared; its coverage stays.
    static void RemoveAccent(const std::string& id);

    // The number of phrases practised since install. The phrase history provides it when it starts;
    // until then none has been practised through it and the count is 0.
    using PracticeCounter = std::function<std::int32_t()>;
    static void SetPracticeCounter(PracticeCounter counter);
    static std::int32_t PracticeCount();

private:
    static void AddWord(const std::string& word, const std::string& id, const std::string& alt);
};

} // namespace MERAK::LQ
