/*
 * Builds the sample data and maps it to and from the generic Value graphs that the reader and
 * writer handle. Each ToGraph function declares its classes, fills their values by position and
 * wraps them in a list, dictionary or object; the matching FromGraph function fetches members by
 * name. Class and member names therefore have to agree between the two directions, and the order
 * of values has to follow the order in the class declaration.
 */
#include "stored_graph_samples.h"

#include "nrbf/collections.h"
#include "nrbf/mapping.h"

namespace tavimo::nrbf::samples {
namespace {

const MemberType kString = MemberType::String();
const MemberType kFloat = MemberType::Of(PrimitiveType::Single);
const MemberType kInt = MemberType::Of(PrimitiveType::Int32);
const MemberType kBool = MemberType::Of(PrimitiveType::Boolean);
const MemberType kDate = MemberType::Of(PrimitiveType::DateTime);
const TypeArgument kText = TypeArgument::String();

TimeRecord Time(int32_t count, DateTimeKind kind) {
    // A zero count gives the default record and ignores the kind; otherwise the count is added to
    // the ticks, so Time(7, Local) holds kTicks + 7 and records with different counts also differ
    // in time.
    return count == 0 ? TimeRecord{} : TimeRecord{count, DateTime{kTicks + count, kind}};
}

std::vector<Value> Texts(const std::set<std::string>& texts) {
    // The set iterates in ascending order, so the same texts give the same item order each time.
    return {texts.begin(), texts.end()};
}
std::set<std::string> TextSet(const Value& set) {
    // Collecting into a set makes the comparison independent of the order in which the items were
    // stored.
    std::set<std::string> texts;
    for (const Value& item : HashSetItems(set))
        texts.insert(AsString(item));
    return texts;
}

// --- accent statistics
const std::string kTimeClass = "MERAK.LQ.AccentData+TimeRecord";
// Runs parallel to kTimeFields: index i in both must mean the same member. A swapped pair would
// load one time into another's field.
const char* const kTimeNames[] = {"lastShown", "firstTriggered", "lastIgnored", "lastTaught", "lastFixed"};

// The order here must also follow the five time members declared in record_class, since
// AccentsToGraph appends their values by position.
TimeRecord AccentRecord::*const kTimeFields[] = {&AccentRecord::lastShown, &AccentRecord::firstTriggered,
                                                 &AccentRecord::lastIgnored, &AccentRecord::lastTaught,
                                                 &AccentRecord::lastFixed};

} // namespace

AccentMap Accents() {
    // Covers a filled record: the three date kinds, an unset time beside set ones, two equal times
    // and a set with more than one text.
    AccentRecord h{"silent_h",
                   0.75f,
                   12,
                   true,
                   Time(0, DateTimeKind::Unspecified),
                   Time(7, DateTimeKind::Local),
                   Time(9, DateTimeKind::Local),
                   Time(9, DateTimeKind::Local),
                   Time(3, DateTimeKind::Utc),
                   {"es", "fr"}};
    // The counterpart with zero numbers, default times and no dialects, so empty values make the
    // round trip too.
    AccentRecord th{"th_fronting", 0, 0, false, {}, {}, {}, {}, {}, {}};
    return {{h.id, h}, {th.id, th}};
}

std::vector<PersistedEntry> Voice() {
    // The keys are not ASCII, so their encoded length in bytes differs from their length in
    // characters.
    return {{"æ", 0.5f, 0, 0.0f}, {"θ", 0.25f, 4, 0.4f}, {"ŋ", 1.0f, 11, 1.0f}};
}

CacheData Cache() {
    CacheData data;
    // The size is a number of its own, not the lesson count: 20 here with two lessons.
    data.main = {20, {{9.5f, "L1"}, {-1.25f, "L2"}}, {"L1", "L2"}};
    data.tags["travel"] = {3, {{3.0f, "L7"}}, {"L7"}};
    // An empty queue tests an empty list and set inside a dictionary entry; accents is left unset,
    // which tests an empty dictionary.
    data.tags["business"] = {3, {}, {}};
    return data;
}

Value AccentsToGraph(const AccentMap& accents) {
    const std::string library = RecordLibrary();
    // Made once and shared by all the time values of this graph, so they refer to one class
    // description.
    auto time_class = MakeClass(kTimeClass, library, {{"count", kInt}, {"time", kDate}}, true);
    const MemberType time = MemberType::Class(kTimeClass, library);
    // Ten members in a fixed order: four plain values, five times, then the set. The loop below
    // must append its values in the same order.
    auto record_class = MakeClass("MERAK.LQ.AccentData+AccentRecord", library,
                                  {{"id", kString},
                                   {"percent", kFloat},
                                   {"coverage", kInt},
                                   {"triggered", kBool},
                                   {"lastShown", time},
                                   {"firstTriggered", time},
                                   {"lastIgnored", time},
                                   {"lastTaught", time},
                                   {"lastFixed", time},
                                   {"dialects", HashSetType(kText)}});
    std::vector<std::pair<Value, Value>> entries;
    for (const auto& [id, r] : accents) {
        // The first four members; the loop adds members five to nine and the hash set comes last.
        std::vector<Value> values{r.id, r.percent, r.coverage, r.triggered};
        for (auto field : kTimeFields)
            values.push_back(MakeObject(time_class, {(r.*field).count, (r.*field).time}));
        values.push_back(MakeHashSet(kText, Texts(r.dialects)));
        // The id is stored twice, as the dictionary key and as the record's own id member.
        entries.emplace_back(id, MakeObject(record_class, std::move(values)));
    }
    return MakeDictionary(kText, TypeArgument::Class(record_class->name, library), std::move(entries));
}

AccentMap AccentsFromGraph(const Value& graph) {
    AccentMap accents;
    for (const auto& [key, value] : DictionaryEntries(graph)) {
        RecordView view(value, "MERAK.LQ.AccentData+AccentRecord");
        // The five empty braces hold the places of the time fields, so that dialects lands in the
        // last one; the loop below fills them in.
        AccentRecord r{view.String("id"),
                       view.Float("percent"),
                       view.Int32("coverage"),
                       view.Bool("triggered"),
                       {},
                       {},
                       {},
                       {},
                       {},
                       TextSet(view["dialects"])};
        // The bound is the length of kTimeNames and kTimeFields; a sixth time needs a change in
        // both arrays, in the class members and here.
        for (size_t i = 0; i < 5; ++i) {
            RecordView time = view.Record(kTimeNames[i], kTimeClass);
            r.*kTimeFields[i] = {time.Int32("count"), time.Time("time")};
        }
        // The key comes from the dictionary, not from the record's id. A repeated key would keep
        // the last record.
        accents[AsString(key)] = r;
    }
    return accents;
}

Value VoiceToGraph(const std::vector<PersistedEntry>& entries) {
    const std::string library = RecordLibrary();
    // The member order key, accuracy, attempts, coverage must match the braces in the loop below.
    // Two of them are floats, so a swap of those would not show up as a type error.
    auto entry =
        MakeClass("MERAK.LQ.VoicePrint+PersistedEntry", library,
                  {{"key", kString}, {"accuracy", kFloat}, {"attempts", kInt}, {"coverage", kFloat}});
    std::vector<Value> items;
    for (const PersistedEntry& e : entries)
        items.push_back(MakeObject(entry, {e.key, e.accuracy, e.attempts, e.coverage}));
    return MakeList(TypeArgument::Class(entry->name, library), std::move(items));
}

std::vector<PersistedEntry> VoiceFromGraph(const Value& graph) {
    // A vector keeps the stored order, so the comparison with Voice() also checks the order of the
    // entries.
    std::vector<PersistedEntry> entries;
    for (const Value& item : ListItems(graph)) {
        RecordView view(item, "MERAK.LQ.VoicePrint+PersistedEntry");
        entries.push_back(
            {view.String("key"), view.Float("accuracy"), view.Int32("attempts"), view.Float("coverage")});
    }
    return entries;
}

namespace {

// The class descriptions that the queues of one cache graph share. Members are initialised in the
// order they are declared, and later ones use earlier ones: lesson needs library, lesson_type
// needs lesson, queue needs lesson_type. Moving one above what it uses would read a member that is
// not built yet.
struct CacheClasses {
    std::string library = RecordLibrary();
    std::shared_ptr<const ClassInfo> lesson =
        MakeClass("MERAK.LQ.Content.CachedLessonQueue+Lesson", library, {{"score", kFloat}, {"id", kString}});
    TypeArgument lesson_type = TypeArgument::Class(lesson->name, library);
    std::shared_ptr<const ClassInfo> queue =
        MakeClass("MERAK.LQ.Content.CachedLessonQueue", library,
                  {{"size", kInt}, {"lessons", ListType(lesson_type)}, {"ids", HashSetType(kText)}});
    TypeArgument queue_type = TypeArgument::Class(queue->name, library);
};

// Takes the shared classes by reference, so main and the queues in both dictionaries use the same
// queue and lesson descriptions instead of making new ones.
Value QueueToGraph(const CacheClasses& c, const Queue& q) {
    std::vector<Value> lessons;
    for (const Lesson& l : q.lessons)
        lessons.push_back(MakeObject(c.lesson, {l.score, l.id}));
    // Values follow the class order: size, lessons, ids. Lessons keep their vector order, while
    // the ids come out sorted.
    return MakeObject(
        c.queue, {q.size, MakeList(c.lesson_type, std::move(lessons)), MakeHashSet(kText, Texts(q.ids))});
}

Value QueuesToGraph(const CacheClasses& c, const std::map<std::string, Queue>& queues) {
    std::vector<std::pair<Value, Value>> entries;
    for (const auto& [name, q] : queues)
        entries.emplace_back(name, QueueToGraph(c, q));
    return MakeDictionary(kText, c.queue_type, std::move(entries));
}

Queue QueueFromGraph(const Value& graph) {
    RecordView view(graph, "MERAK.LQ.Content.CachedLessonQueue");
    // Lessons start empty in the second place and are appended below in stored order; size is read
    // as stored and not checked against their number.
    Queue q{view.Int32("size"), {}, TextSet(view["ids"])};
    for (const Value& item : ListItems(view["lessons"])) {
        RecordView lesson(item, "MERAK.LQ.Content.CachedLessonQueue+Lesson");
        q.lessons.push_back({lesson.Float("score"), lesson.String("id")});
    }
    return q;
}

std::map<std::string, Queue> QueuesFromGraph(const Value& graph) {
    std::map<std::string, Queue> queues;
    for (const auto& [key, value] : DictionaryEntries(graph))
        queues[AsString(key)] = QueueFromGraph(value);
    return queues;
}

} // namespace

Value CacheToGraph(const CacheData& cache) {
    // One instance for the whole graph; it has to exist before the data class, whose member types
    // name its queue class.
    CacheClasses c;
    const MemberType queues = DictionaryType(kText, c.queue_type);
    // The main queue is a member object of its own, while tags and accents share one dictionary
    // type from text to queue.
    auto data = MakeClass(
        "MERAK.LQ.Content.CachedLessons+Data", c.library,
        {{"main", MemberType::Class(c.queue->name, c.library)}, {"tags", queues}, {"accents", queues}});
    return MakeObject(
        data, {QueueToGraph(c, cache.main), QueuesToGraph(c, cache.tags), QueuesToGraph(c, cache.accents)});
}

CacheData CacheFromGraph(const Value& graph) {
    RecordView view(graph, "MERAK.LQ.Content.CachedLessons+Data");
    // The braces fill CacheData in its declared order: main, tags, accents. The last two have the
    // same type, so the compiler would accept them swapped.
    return {QueueFromGraph(view["main"]), QueuesFromGraph(view["tags"]), QueuesFromGraph(view["accents"])};
}

} // namespace tavimo::nrbf::samples
