#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ::Content {

// A bounded queue of lessons ranked by score, highest first; lessons of equal score keep the order
// they came in. Not thread-safe: the lesson cache guards its queues with its lock.
class CachedLessonQueue {
public:
    struct Lesson {
        float score = 0.0f;
        std::string id;
        friend bool operator==(const Lesson&, const Lesson&) = default;
    };

    explicit CachedLessonQueue(int capacity) : size_(capacity) {}

    // Offers a lesson: a queued one takes the new score and moves to its rank; a new one enters when
    // there is room or its score beats the lowest, which it then replaces. True when the queue changed.
    bool SetScore(std::string_view id, float score) { return SetScore(id, HashOf(id), score); }
    // The same with the id's HashOf, for a caller that offers one id to several queues.
    bool SetScore(std::string_view id, size_t hash, float score);
    static size_t HashOf(std::string_view id) { return std::hash<std::string_view>()(id); }
    // Orders the lessons by score, highest first, keeping the order of equal scores.
    void Sort();
    // The id of the first lesson (which stays queued); none when empty.
    std::optional<std::string> GetNext() const;
    bool Remove(std::string_view id);
    int Count() const { return static_cast<int>(lessons_.size()); }
    int Capacity() const { return size_; }
    const Lesson& Get(int index) const { return lessons_.at(static_cast<size_t>(index)); }
    const std::vector<Lesson>& Lessons() const { return lessons_; }
    const std::set<std::string>& Ids() const { return ids_; }
    // Offers the other queue's lessons in its order, at most this queue's capacity of them.
    void CopyFrom(const CachedLessonQueue& other);
    void Clear();

private:
    // A queue holds at most a few dozen lessons: a scan of their hashes finds one faster than a
    // lookup in `ids_`, and compares ids only where the hashes agree.
    int Find(std::string_view id, size_t hash) const;

    int size_;
    std::vector<Lesson> lessons_;
    std::vector<size_t> hashes_; // HashOf each lesson's id, in the order of lessons_
    // One bit per hash of the queued ids: an offer whose bit is clear is not queued, and a full
    // queue refuses most offers of the scoring pass without a scan.
    uint64_t hashBits_ = 0;
    static uint64_t Bit(size_t hash) { return uint64_t{1} << (hash & 63); }
    void RecomputeBits();
    std::set<std::string> ids_;
};

} // namespace MERAK::LQ::Content
