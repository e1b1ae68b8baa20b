#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/cached_lesson_queue.h"

namespace MERAK::LQ::Content {

// Queues by name (industry tag or accent id) in the order they were added.
class CachedLessonSubjects {
public:
    // Adds an empty queue of `capacity` for a name it does not hold yet.
    void Add(const std::string& name, int capacity);
    // The queue of a name, or nullptr.
    CachedLessonQueue* Find(std::string_view name);
    const CachedLessonQueue* Find(std::string_view name) const;
    // The queue of the name added at this position, or nullptr outside them.
    CachedLessonQueue* At(int position) {
        return position >= 0 && static_cast<size_t>(position) < queues_.size()
                   ? &queues_[static_cast<size_t>(position)]
                   : nullptr;
    }
    const std::vector<std::string>& Names() const { return names_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::vector<std::string> names_;
    std::vector<CachedLessonQueue> queues_; // in the order of names_
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> positions_;
};

// The lesson cache's queues: the overall best lessons, and a few per industry tag and per accent.
struct CachedLessonsData {
    static constexpr int kMainSize = 20;
    static constexpr int kSubjectSize = 3;

    CachedLessonQueue main{kMainSize};
    CachedLessonSubjects tags;
    CachedLessonSubjects accents;
};

// The "cachelist" file: one MS-NRBF graph whose root is a "MERAK.LQ.Content.CachedLessons+Data"
// record (main, tags, accents); tags and accents are Dictionary<string, CachedLessonQueue>, a
// "MERAK.LQ.Content.CachedLessonQueue" record holds size (int), lessons (a List of
// "MERAK.LQ.Content.CachedLessonQueue+Lesson" records of score (float) and id (string)) and ids
// (a HashSet<string>).
class CachedLessonsFile {
public:
    static std::string Write(const CachedLessonsData& data);
    // The queues of a file's bytes, each with the lessons it holds in file order. Throws
    // std::exception (nrbf::FormatError for bytes of another shape) saying what is wrong.
    struct Queue {
        std::vector<CachedLessonQueue::Lesson> lessons;
    };
    struct Contents {
        Queue main;
        std::vector<std::pair<std::string, Queue>> tags;
        std::vector<std::pair<std::string, Queue>> accents;
    };
    static Contents Read(std::string_view bytes);

    // The largest cachelist file read.
    static constexpr size_t kMaxFileBytes = 4u << 20;
};

} // namespace MERAK::LQ::Content
