/*
 * Keeps a bounded ranking in a sorted vector, with the hashes in a second vector at the same
 * positions, the ids in a set and a 64-bit filter over the hashes. A change to one has to be made
 * in the others, which is why SetScore, Sort, Remove and Clear update them together.
 */
#include "content/cached_lesson_queue.h"

#include <utility>

namespace MERAK::LQ::Content {

int CachedLessonQueue::Find(std::string_view id, size_t hash) const {
    // A clear bit proves absence, but a set one proves nothing: hashes 3 and 67 share bit 3, so
    // the scan decides.
    if ((hashBits_ & Bit(hash)) == 0) return -1;
    for (size_t i = 0; i < hashes_.size(); ++i) {
        if (hashes_[i] == hash && lessons_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

bool CachedLessonQueue::SetScore(std::string_view id, size_t hash, float score) {
    if (const int at = Find(id, hash); at >= 0) {
        lessons_[static_cast<size_t>(at)].score = score;
        Sort();
        return true;
    }
    if (static_cast<int>(lessons_.size()) < size_) {
        lessons_.push_back({score, std::string(id)});
        hashes_.push_back(hash);
        hashBits_ |= Bit(hash);
        ids_.emplace(id);
    } else if (!lessons_.empty() && score > lessons_.back().score) {
        ids_.erase(lessons_.back().id);
        lessons_.back() = {score, std::string(id)};
        hashes_.back() = hash;
        RecomputeBits();
        ids_.emplace(id);
    } else {
        return false;
    }
    const size_t count = lessons_.size();
    // Only the last lesson is new, so comparing it with its neighbour tells whether sorting is
    // needed.
    if (count >= 2 && lessons_[count - 1].score > lessons_[count - 2].score) Sort();
    return true;
}

// An insertion sort from the back: 1, 3, 2 becomes 3, 1, 2 and then 3, 2, 1. The strict comparison
// leaves equal scores in their order.
void CachedLessonQueue::Sort() {
    const int count = static_cast<int>(lessons_.size());
    for (int n = count - 2; n >= 0; --n) {
        for (int b = n; b <= count - 2; ++b) {
            const auto at = static_cast<size_t>(b);
            if (lessons_[at].score < lessons_[at + 1].score) {
                std::swap(lessons_[at], lessons_[at + 1]);
                std::swap(hashes_[at], hashes_[at + 1]);
            }
        }
    }
}

std::optional<std::string> CachedLessonQueue::GetNext() const {
    if (lessons_.empty()) return std::nullopt;
    return lessons_.front().id;
}

bool CachedLessonQueue::Remove(std::string_view id) {
    const int at = Find(id, HashOf(id));
    if (at < 0) return false;
    ids_.erase(lessons_[static_cast<size_t>(at)].id);
    lessons_.erase(lessons_.begin() + at);
    hashes_.erase(hashes_.begin() + at);
    // The bit cannot simply be cleared, since another queued hash may share it.
    RecomputeBits();
    return true;
}

void CachedLessonQueue::CopyFrom(const CachedLessonQueue& other) {
    int offered = 0;
    for (const Lesson& lesson : other.lessons_) {
        if (offered++ >= size_) break;
        SetScore(lesson.id, lesson.score);
    }
}

void CachedLessonQueue::Clear() {
    lessons_.clear();
    hashes_.clear();
    hashBits_ = 0;
    ids_.clear();
}

void CachedLessonQueue::RecomputeBits() {
    hashBits_ = 0;
    for (size_t hash : hashes_)
        hashBits_ |= Bit(hash);
}

} // namespace MERAK::LQ::Content
