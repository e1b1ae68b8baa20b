/*
 * Holds one main queue and a queue per tag and accent behind a single lock, and keeps them in a
 * file. Init builds the queues and restores the stored lessons; offers then rank new scores and
 * mark the cache dirty when a queue accepts one. Update saves a dirty cache at intervals, and the
 * pause and quit callbacks save what is left. Readers take lessons from the main queue, guided by
 * a signal that says whether it has one, and a hint refills that queue from a subject's.
 */
#include "content/cached_lessons.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "app/frame_callbacks.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "engine/unreadable_file.h"

namespace MERAK::LQ::Content {
namespace {

using Common::Utils::FrameCallbacks;

// A manual-reset signal: set until reset, waited for without spinning.
class Signal {
public:
    void Set() {
        std::lock_guard lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        set_ = false;
    }
    bool IsSet() {
        std::lock_guard lock(mutex_);
        return set_;
    }
    // Waiting does not consume the signal: later waits also pass until Reset is called.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Cache {
    std::mutex mainLock;
    CachedLessonsData data;
    Signal available;
    // Atomic because Update, Dirty and SaveIfDirty read it without taking the main lock.
    std::atomic<bool> dirty{false};
    double lastSave = 0;
    std::unordered_set<std::string> lessons; // the lesson ids of the content, for Load
    CachedLessons::Clock clock;
    bool registered = false;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

double Now() {
    Cache& cache = TheCache();
    // A clock given to SetClock replaces the steady clock. Only differences between readings are
    // used, so its starting point does not matter.
    return cache.clock ? cache.clock() : SteadySeconds();
}

void SaveIfDirty() {
    // Save takes the main lock itself, so a caller must not hold it. The save time moves only on
    // success.
    if (TheCache().dirty && CachedLessons::Save()) TheCache().lastSave = Now();
}

// Offers of the stored queue to a current one, leaving out lessons the content no longer has.
void Restore(Cache& cache, const CachedLessonsFile::Queue& stored, CachedLessonQueue& into) {
    // The stored lessons are ranked afresh in a queue of the target's capacity, so the result does
    // not depend on the file being in score order.
    CachedLessonQueue known(into.Capacity());
    for (const CachedLessonQueue::Lesson& lesson : stored.lessons) {
        if (cache.lessons.contains(lesson.id)) known.SetScore(lesson.id, lesson.score);
    }
    into.CopyFrom(known);
}

void Restore(Cache& cache, const std::vector<std::pair<std::string, CachedLessonsFile::Queue>>& stored,
             CachedLessonSubjects& into) {
    for (const auto& [name, queue] : stored) {
        // A tag or accent that is in the file but has no queue now is dropped.
        if (CachedLessonQueue* current = into.Find(name)) Restore(cache, queue, *current);
    }
}

void OfferToMain(Cache& cache, std::string_view id, size_t hash, float score) {
    // SetScore also returns true for a queued lesson whose score is unchanged, so repeating an
    // offer marks the cache dirty as well.
    if (cache.data.main.SetScore(id, hash, score)) cache.dirty = true;
}

void OfferTo(Cache& cache, CachedLessonQueue* queue, std::string_view id, size_t hash, float score) {
    // A null queue means the subject is unknown, and the offer is ignored.
    if (queue && queue->SetScore(id, hash, score)) cache.dirty = true;
}

void Hint(Cache& cache, const CachedLessonSubjects& subjects, std::string_view name) {
    std::lock_guard lock(cache.mainLock);
    const CachedLessonQueue* queue = subjects.Find(name);
    // An unknown or empty subject leaves the main queue as it was, so a hint cannot empty it.
    if (!queue || queue->Count() == 0) return;
    // CopyFrom only offers lessons. Without clearing first, those already in the main queue with
    // higher scores would keep their places and the hint might have no effect.
    cache.data.main.Clear();
    cache.data.main.CopyFrom(*queue);
    cache.dirty = true;
}

// Returns a copy made under the lock, so the caller can read it while offers go on. An unknown
// name gives none, while a known subject without lessons gives an empty vector.
std::optional<std::vector<CachedLessonQueue::Lesson>>
Lessons(Cache& cache, const CachedLessonSubjects& subjects, std::string_view name) {
    std::lock_guard lock(cache.mainLock);
    const CachedLessonQueue* queue = subjects.Find(name);
    if (!queue) return std::nullopt;
    return queue->Lessons();
}

} // namespace

std::filesystem::path CachedLessons::FileName() {
    return tavimo::engine::DataFolder::File(filename);
}

void CachedLessons::Init(const std::vector<std::string>& lessons, const std::vector<std::string>& tags,
                         const std::vector<std::string>& accents) {
    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mainLock);
        cache.data = CachedLessonsData();
        for (const std::string& tag : tags)
            cache.data.tags.Add(tag, CachedLessonsData::kSubjectSize);
        for (const std::string& accent : accents)
            cache.data.accents.Add(accent, CachedLessonsData::kSubjectSize);
        cache.lessons = {lessons.begin(), lessons.end()};
        cache.dirty = false;
    }
    // Must come before Load, which sets the signal when it restores a lesson to the main queue.
    cache.available.Reset();
    // Counts the first save interval from start-up.
    cache.lastSave = Now();
    Load();
    if (!cache.registered) {
        cache.registered = true;
        FrameCallbacks& callbacks = FrameCallbacks::Instance();
        callbacks.AddEveryFrame(FrameCallbacks::Callback::Free(&CachedLessons::Update));
        // A one-prompt run quits well within 5 seconds; leaving must not lose its change.
        callbacks.AddOnPause(FrameCallbacks::Callback::Free(&SaveIfDirty));
        callbacks.AddOnQuit(FrameCallbacks::Callback::Free(&SaveIfDirty));
    }
}

void CachedLessons::Load() {
    Cache& cache = TheCache();
    std::string error;
    std::optional<std::string> bytes =
        tavimo::engine::ReadWholeFile(FileName(), CachedLessonsFile::kMaxFileBytes, &error);
    if (!bytes) {
        // A missing file is normal, as on a first run, and leaves the queues empty without a
        // message. Only a file that exists but cannot be read is set aside.
        if (std::filesystem::exists(FileName()))
            tavimo::engine::SetAsideUnreadableFile(FileName(), "CachedLessons", error,
                                                   "the lesson cache starts empty");
        return;
    }
    // The file is read and parsed before the lock is taken and before a queue changes, so a
    // damaged file cannot leave the cache half restored.
    CachedLessonsFile::Contents contents;
    try {
        contents = CachedLessonsFile::Read(*bytes);
    } catch (const std::exception& failure) {
        tavimo::engine::SetAsideUnreadableFile(FileName(), "CachedLessons", failure.what(),
                                               "the lesson cache starts empty");
        return;
    }
    std::lock_guard lock(cache.mainLock);
    Restore(cache, contents.main, cache.data.main);
    Restore(cache, contents.tags, cache.data.tags);
    Restore(cache, contents.accents, cache.data.accents);
    // Checked after filtering: a file whose lessons have all left the content restores nothing,
    // and the signal stays off.
    if (cache.data.main.Count() > 0) cache.available.Set();
}

bool CachedLessons::Save() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mainLock);
    std::string error;
    if (!tavimo::engine::WriteFileAtomically(FileName(), CachedLessonsFile::Write(cache.data), &error)) {
        tavimo::engine::LogError("CachedLessons: the lesson cache was not saved: " + error);
        return false;
    }
    // Cleared only after a successful write and under the same lock as the offers, so a change
    // cannot slip in between the write and this line and be forgotten. Offers wait while the file
    // is written.
    cache.dirty = false;
    return true;
}

void CachedLessons::Update() {
    Cache& cache = TheCache();
    if (!cache.dirty) return;
    const double now = Now();
    // With the last save at 100, a call at 105 does nothing and one at 105.1 saves. After a failed
    // save the time stays as it was, so the next call tries again.
    if (now - cache.lastSave > 5.0 && Save()) cache.lastSave = now;
}

bool CachedLessons::Dirty() {
    return TheCache().dirty;
}

void CachedLessons::SetScore(std::string_view id, float score) {
    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mainLock);
        OfferToMain(cache, id, CachedLessonQueue::HashOf(id), score);
    }
    // Set even when the offer was refused: a queue with room for at least one lesson refuses only
    // when it is full, so there is something to take either way.
    cache.available.Set();
}

void CachedLessons::SetTagScore(std::string_view id, float score, std::string_view tag) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mainLock);
    // Reaches only the tag's queue; the main queue and its signal stay as they are.
    OfferTo(cache, cache.data.tags.Find(tag), id, CachedLessonQueue::HashOf(id), score);
}

void CachedLessons::SetAccentScore(std::string_view id, float score, std::string_view accent) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mainLock);
    OfferTo(cache, cache.data.accents.Find(accent), id, CachedLessonQueue::HashOf(id), score);
}

void CachedLessons::Offer(std::string_view id, float score, std::span<const int> tags,
                          std::span<const int> accents) {
    Cache& cache = TheCache();
    // Hashed once here, since the same id goes to the main queue and to each of its subjects.
    const size_t hash = CachedLessonQueue::HashOf(id);
    {
        // One lock covers all the offers, so a save or a reader cannot see the lesson's new score
        // in some queues and its old one in others.
        std::lock_guard lock(cache.mainLock);
        OfferToMain(cache, id, hash, score);
        for (int tag : tags)
            OfferTo(cache, cache.data.tags.At(tag), id, hash, score);
        for (int accent : accents)
            OfferTo(cache, cache.data.accents.At(accent), id, hash, score);
    }
    cache.available.Set();
}

void CachedLessons::Withdraw(std::string_view id, std::span<const int> tags, std::span<const int> accents) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mainLock);
    bool changed = cache.data.main.Remove(id);
    for (int tag : tags) {
        // Remove stands left of || so that it runs for each queue. With `changed` first, the
        // lesson would stay in the remaining queues after the first success.
        if (CachedLessonQueue* queue = cache.data.tags.At(tag)) changed = queue->Remove(id) || changed;
    }
    for (int accent : accents) {
        if (CachedLessonQueue* queue = cache.data.accents.At(accent)) changed = queue->Remove(id) || changed;
    }
    if (changed) cache.dirty = true;
    // Keeps the signal in step with the queue: once the last lesson is gone, HasNext is false and
    // GetNext waits.
    if (cache.data.main.Count() == 0) cache.available.Reset();
}

bool CachedLessons::HasNext() {
    return TheCache().available.IsSet();
}

std::string CachedLessons::GetNext() {
    Cache& cache = TheCache();
    // The signal and the queue have separate locks, so the last lesson can go between the wait and
    // the lock. The loop then waits again instead of returning nothing. The lesson returned stays
    // queued until Remove or a later change takes it out.
    while (true) {
        cache.available.Wait();
        std::lock_guard lock(cache.mainLock);
        if (std::optional<std::string> id = cache.data.main.GetNext()) return *id;
    }
}

void CachedLessons::Remove(std::string_view id) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mainLock);
    // Only the main queue loses the lesson; the tag and accent queues keep theirs until Withdraw
    // or a better score pushes it out.
    if (cache.data.main.Remove(id)) cache.dirty = true;
    if (cache.data.main.Count() == 0) cache.available.Reset();
}

void CachedLessons::HintTag(std::string_view tag) {
    Hint(TheCache(), TheCache().data.tags, tag);
}

void CachedLessons::HintAccent(std::string_view accent) {
    Hint(TheCache(), TheCache().data.accents, accent);
}

void CachedLessons::Clear() {
    std::error_code ignored;
    // With an error code passed, a failed removal does not throw, and the result is dropped.
    std::filesystem::remove(FileName(), ignored);
}

std::vector<CachedLessonQueue::Lesson> CachedLessons::MainLessons() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mainLock);
    return cache.data.main.Lessons();
}

std::optional<std::vector<CachedLessonQueue::Lesson>> CachedLessons::TagLessons(std::string_view tag) {
    return Lessons(TheCache(), TheCache().data.tags, tag);
}

std::optional<std::vector<CachedLessonQueue::Lesson>> CachedLessons::AccentLessons(std::string_view accent) {
    return Lessons(TheCache(), TheCache().data.accents, accent);
}

void CachedLessons::SetClock(Clock clock) {
    // Stored without a lock, so it should be set while no other thread reads the time. An empty
    // clock brings back the steady one.
    TheCache().clock = std::move(clock);
}

} // namespace MERAK::LQ::Content
