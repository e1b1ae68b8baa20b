/*
 * Turns the lesson cache's queues into the bytes of the cachelist file and back, and holds the
 * queues that are looked up by name. Writing builds one object graph from the inside out: lessons,
 * then queues, then the tag and accent dictionaries under a root record. Reading walks the same
 * shape down again, but yields plain lists of lessons in file order instead of live queues,
 * leaving it to the caller to fill those.
 */
#include "content/cached_lessons_data.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "nrbf/collections.h"
#include "nrbf/format_error.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "nrbf/mapping.h"

namespace MERAK::LQ::Content {
namespace {

namespace nrbf = tavimo::nrbf;

const char* const kDataClass = "MERAK.LQ.Content.CachedLessons+Data";
const char* const kQueueClass = "MERAK.LQ.Content.CachedLessonQueue";
const char* const kLessonClass = "MERAK.LQ.Content.CachedLessonQueue+Lesson";

// The type descriptions shared by the records of one Write. Members are initialised in the order
// they stand here and later ones use earlier ones (queueClass needs lesson and text, dataClass
// needs queue), so the order must be kept.
struct Classes {
    std::string library = nrbf::RecordLibrary();
    nrbf::TypeArgument text = nrbf::TypeArgument::String();
    nrbf::TypeArgument lesson = nrbf::TypeArgument::Class(kLessonClass, library);
    nrbf::TypeArgument queue = nrbf::TypeArgument::Class(kQueueClass, library);
    std::shared_ptr<const nrbf::ClassInfo> lessonClass = nrbf::MakeClass(
        kLessonClass, library,
        {{"score", nrbf::MemberType::Of(nrbf::PrimitiveType::Single)}, {"id", nrbf::MemberType::String()}});
    std::shared_ptr<const nrbf::ClassInfo> queueClass =
        nrbf::MakeClass(kQueueClass, library,
                        {{"size", nrbf::MemberType::Of(nrbf::PrimitiveType::Int32)},
                         {"lessons", nrbf::ListType(lesson)},
                         {"ids", nrbf::HashSetType(text)}});
    std::shared_ptr<const nrbf::ClassInfo> dataClass =
        nrbf::MakeClass(kDataClass, library,
                        {{"main", nrbf::MemberType::Class(kQueueClass, library)},
                         {"tags", nrbf::DictionaryType(text, queue)},
                         {"accents", nrbf::DictionaryType(text, queue)}});
};

nrbf::Value QueueGraph(const Classes& classes, const CachedLessonQueue& queue) {
    std::vector<nrbf::Value> lessons;
    for (const CachedLessonQueue::Lesson& lesson : queue.Lessons())
        lessons.push_back(nrbf::MakeObject(classes.lessonClass, {lesson.score, lesson.id}));
    return nrbf::MakeObject(classes.queueClass,
                            {queue.Capacity(), nrbf::MakeList(classes.lesson, std::move(lessons)),
                             nrbf::MakeHashSet(classes.text, {queue.Ids().begin(), queue.Ids().end()})});
}

nrbf::Value SubjectsGraph(const Classes& classes, const CachedLessonSubjects& subjects) {
    std::vector<std::pair<nrbf::Value, nrbf::Value>> entries;
    // Add stores a queue with each name, so Find cannot return null here.
    for (const std::string& name : subjects.Names())
        entries.emplace_back(name, QueueGraph(classes, *subjects.Find(name)));
    return nrbf::MakeDictionary(classes.text, classes.queue, std::move(entries));
}

// Takes only the lessons; the size and ids that QueueGraph wrote are passed over. A null list
// gives an empty queue.
CachedLessonsFile::Queue QueueFromGraph(const nrbf::Value& value) {
    nrbf::RecordView view(value, kQueueClass);
    CachedLessonsFile::Queue queue;
    if (nrbf::IsNull(view["lessons"])) return queue;
    for (const nrbf::Value& item : nrbf::ListItems(view["lessons"])) {
        nrbf::RecordView lesson(item, kLessonClass);
        const float score = lesson.Float("score");
        // Rejects infinities as well as NaN, which compares false with every number and so has no
        // place in a ranking. One such score fails the whole Read.
        if (!std::isfinite(score)) throw nrbf::FormatError("a cached lesson's score is not a number");
        queue.lessons.push_back({score, lesson.String("id")});
    }
    return queue;
}

std::vector<std::pair<std::string, CachedLessonsFile::Queue>> SubjectsFromGraph(const nrbf::Value& value) {
    std::vector<std::pair<std::string, CachedLessonsFile::Queue>> subjects;
    if (nrbf::IsNull(value)) return subjects;
    for (const auto& [key, queue] : nrbf::DictionaryEntries(value))
        subjects.emplace_back(nrbf::AsString(key), QueueFromGraph(queue));
    return subjects;
}

} // namespace

// Growing queues_ may move the queues, so a pointer from Find or At must not be kept across an
// Add.
void CachedLessonSubjects::Add(const std::string& name, int capacity) {
    // The size before the insertion is the index the new queue will get: with two queues held, a
    // third name maps to 2 and its queue becomes queues_[2]. A name already present keeps its
    // queue and capacity.
    if (!positions_.try_emplace(name, queues_.size()).second) return;
    names_.push_back(name);
    queues_.emplace_back(capacity);
}

CachedLessonQueue* CachedLessonSubjects::Find(std::string_view name) {
    auto found = positions_.find(name);
    return found == positions_.end() ? nullptr : &queues_[found->second];
}

const CachedLessonQueue* CachedLessonSubjects::Find(std::string_view name) const {
    auto found = positions_.find(name);
    return found == positions_.end() ? nullptr : &queues_[found->second];
}

std::string CachedLessonsFile::Write(const CachedLessonsData& data) {
    const Classes classes;
    return nrbf::WriteGraph(nrbf::MakeObject(classes.dataClass, {QueueGraph(classes, data.main),
                                                                 SubjectsGraph(classes, data.tags),
                                                                 SubjectsGraph(classes, data.accents)}));
}

CachedLessonsFile::Contents CachedLessonsFile::Read(std::string_view bytes) {
    const nrbf::Value root = nrbf::ReadGraph(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    nrbf::RecordView view(root, kDataClass);
    Contents contents;
    contents.main = QueueFromGraph(view["main"]);
    contents.tags = SubjectsFromGraph(view["tags"]);
    contents.accents = SubjectsFromGraph(view["accents"]);
    return contents;
}

} // namespace MERAK::LQ::Content
