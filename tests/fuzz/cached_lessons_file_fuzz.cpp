// Feeds arbitrary bytes to the reader of the cachelist file. Whatever it accepts, offered to a fresh
// cache as a load does, must write back into bytes that read to the same queues.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "content/cached_lessons_data.h"

namespace {

using namespace MERAK::LQ::Content;

void Offer(const CachedLessonsFile::Queue& stored, CachedLessonQueue& into) {
    for (const CachedLessonQueue::Lesson& lesson : stored.lessons)
        into.SetScore(lesson.id, lesson.score);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const CachedLessonsFile::Contents contents = CachedLessonsFile::Read(bytes);
        CachedLessonsData cache;
        Offer(contents.main, cache.main);
        for (const auto& [tag, queue] : contents.tags) {
            cache.tags.Add(tag, CachedLessonsData::kSubjectSize);
            Offer(queue, *cache.tags.Find(tag));
        }
        for (const auto& [accent, queue] : contents.accents) {
            cache.accents.Add(accent, CachedLessonsData::kSubjectSize);
            Offer(queue, *cache.accents.Find(accent));
        }
        const CachedLessonsFile::Contents again = CachedLessonsFile::Read(CachedLessonsFile::Write(cache));
        if (again.main.lessons != cache.main.Lessons()) std::abort();
        if (again.tags.size() != cache.tags.Names().size()) std::abort();
        for (const auto& [tag, queue] : again.tags) {
            if (queue.lessons != cache.tags.Find(tag)->Lessons()) std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
