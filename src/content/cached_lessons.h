#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/cached_lessons_data.h"

namespace MERAK::LQ::Content {

// The lesson cache: the best-scored phrases ready for the main thread, so that choosing the next
// phrase never waits for the scorer. One ranked queue of the overall best (20) and a small one (3)
// per industry tag and per accent. The scorer's thread offers scores; the main thread takes,
// removes, hints and saves. Every access to the queues and the file happens under one lock, held
// for one operation; `HasNext` reads the availability signal without it.
//
// Saved to "cachelist" in the data folder (atomically) at most every 5 seconds after a change, and
// when the app pauses or quits; loaded at start-up.
class CachedLessons {
public:
    static constexpr const char* filename = "cachelist";
    static std::filesystem::path FileName();

    // Main thread, start-up: empty queues for `tags` and `accents`, then the file (only lessons of
    // `lessons`, tags and accents that still exist are kept). Registers the per-frame save and the
    // saves on pause and quit once per process. Calling it again starts afresh.
    static void Init(const std::vector<std::string>& lessons, const std::vector<std::string>& tags,
                     const std::vector<std::string>& accents);
    static void Load();
    // Writes the queues to FileName and clears dirty; a failure is logged, keeps dirty and returns false.
    static bool Save();
    // The per-frame step: Save when dirty and more than 5 seconds have passed since the last save.
    static void Update();
    static bool Dirty();

    // Scorer's thread: offers to the main queue (and sets the availability signal), to one tag's
    // queue or to one accent's queue. Unknown tags and accents are ignored.
    static void SetScore(std::string_view id, float score);
    static void SetTagScore(std::string_view id, float score, std::string_view tag);
    static void SetAccentScore(std::string_view id, float score, std::string_view accent);
    // All three offers of one scored phrase under one taking of the lock; its tags and accents are
    // given as positions in the lists Init was given (others are ignored).
    static void Offer(std::string_view id, float score, std::span<const int> tags,
                      std::span<const int> accents);

    // Scorer's thread: the lesson leaves the main queue and the queues of its tags and accents.
    static void Withdraw(std::string_view id, std::span<const int> tags, std::span<const int> accents);

    // Main thread: whether the main queue holds a lesson, without waiting.
    static bool HasNext();
    // The first lesson of the main queue (it stays queued until Remove); waits while there is none.
    static std::string GetNext();
    // The learner completed the lesson: it leaves the main queue.
    static void Remove(std::string_view id);
    // Fills the main queue from the tag's (accent's) queue when that holds a lesson; else nothing.
    static void HintTag(std::string_view tag);
    static void HintAccent(std::string_view accent);
    // Deletes the file; the queues in memory stay.
    static void Clear();

    // A copy of the main queue's lessons, best first.
    static std::vector<CachedLessonQueue::Lesson> MainLessons();
    // A copy of one tag's (accent's) queue; none for an unknown one.
    static std::optional<std::vector<CachedLessonQueue::Lesson>> TagLessons(std::string_view tag);
    static std::optional<std::vector<CachedLessonQueue::Lesson>> AccentLessons(std::string_view accent);

    // Seconds of a steady clock (tests set one they control); none restores the real one.
    using Clock = std::function<double()>;
    static void SetClock(Clock clock);
};

} // namespace MERAK::LQ::Content
