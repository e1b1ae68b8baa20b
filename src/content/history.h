#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/history_content.h"
#include "content/history_data.h"
#include "content/lesson_scorer.h"

namespace MERAK::LQ::Content {

// The phrase history: the use counter, the learner parameters of the score and the scoring pass
// over the history file. The counter and the parameters are written on the main thread and read
// on the scorer's thread, each atomically; the file (`historyData`) is touched only by the
// scorer's thread, or by the main thread while it holds the scorer's main lock.
class History {
public:
    static constexpr std::int32_t kFirstNumber = 2000;

    // Main thread, start-up: the content from the sheets, the data the key normaliser and the
    // lexicon load on first use, the file name, the counter and rating from the preference store,
    // and the listeners of the rating, industry and first language (each applied at once).
    static void MainThreadInit();
    // The same with a given content (tools, tests and benchmarks). The counter and rating still come
    // from the preference store.
    static void MainThreadInit(HistoryContent content);
    // Scorer's thread: opens (builds, migrates) the history file.
    static void BackgroundThreadInit(HistoryReporter& reporter);
    static const HistoryContent& Content();
    static HistoryData* Data();
    static std::filesystem::path DBFileName();

    // Main thread: one use of a lesson, counted now and written to the file by the next pass.
    static void Use(const std::string& id);
    // Scorer's thread: scores every valid row, writes the waiting uses and changed scores, and
    // offers every score to the lesson cache.
    static void UpdateScores();
    // Scorer's thread: writes the waiting uses without scoring (the app is quitting).
    static void WriteUsedLines();

    static float Score(int64_t row, const std::string& id);
    // The terms of Score, for showing why a phrase comes next.
    static ScoreTerms Terms(int64_t row);
    static float Rarity(int64_t row);
    static float Length(std::int64_t phonemes);
    // The learner parameters as they are now.
    static LearnerParameters Parameters();

    // The lesson whose text has the same word keys as `text`; none when no lesson has.
    static std::optional<std::string> LessonOfText(std::string_view text);

    // A uniformly random lesson that is not locked; none, and a log line, when there is none.
    static std::optional<std::string> GetRandomLesson();

    static void SetRating(std::int32_t rating);
    static void SetTag(const std::string& tag);
    static void SetLanguage(const std::string& language);
    static std::int32_t GetNumber();
    static std::int32_t GetCount();
    // Dispose the store and delete the history file.
    static void Clear();
    static void Dispose();
};

} // namespace MERAK::LQ::Content
