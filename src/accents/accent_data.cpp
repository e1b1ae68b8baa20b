/*
 * Keeps one statistics record per accent in a process-wide store and mirrors it to global
 * variables and to a file. Init has to run first: it builds the records from the sheet, then lays
 * the saved values over them. Setters change a record under the lock and publish a copy once the
 * lock is free; getters read under the same lock and give default values for an unknown id. Most
 * setters mark the store dirty, which the per-frame Update turns into a save after more than five
 * seconds, while the pause and quit callbacks save at once.
 */
#include "accents/accent_data.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "accents/accent_data_file.h"
#include "app/frame_callbacks.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "engine/unreadable_file.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "model/vars.h"

namespace MERAK::LQ {
namespace {

using Common::Model::DateTime;
using Common::Model::DateTimeKind;
using Common::Model::Globals;
namespace engine = tavimo::engine;

// In DateTime ticks, because Update compares it with a difference of ticks. At 100 ns a tick this
// is 50,000,000.
constexpr std::int64_t kSaveInterval = 5 * DateTime::TICKS_PER_SECOND;
// The tick count at the start of 1970, which LocalNow adds to a count since the Unix epoch.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;

struct Store {
    std::mutex mutex; // guards records and index against the phrase scorer's reads
    std::vector<AccentData::AccentRecord> records; // sheet order
    // Maps an id to its position in records, not to a pointer, because the vector may move its
    // elements while Init fills it. Positions hold since records are added and removed only in
    // Init.
    std::unordered_map<std::string, std::size_t> index;
    bool dirty = false;
    // The time of the last successful save, or of Init if there has been none since.
    DateTime lastSave;
    bool saveFailing = false; // the last save failed: log again only once one has succeeded
    // Not reset by Init, so a second Init does not register the callbacks again.
    bool updateRegistered = false;
    AccentData::WallClock clock;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Gives local wall time as ticks: the UTC count plus the zone's offset at this moment. One hour
// east of UTC, tm_gmtoff is 3600, which adds 36,000,000,000 ticks. The whole seconds serve just to
// find that offset; the fraction comes from sinceEpoch.
DateTime LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
            now.time_since_epoch());
    return {kUnixEpochTicks + sinceEpoch.count() +
                static_cast<std::int64_t>(local.tm_gmtoff) * DateTime::TICKS_PER_SECOND,
            DateTimeKind::Local};
}

// The caller must hold the mutex, and the pointer is to be used only while it is held. Null means
// the id is not in the sheet.
AccentData::AccentRecord* Find(Store& store, std::string_view id) {
    auto found = store.index.find(std::string(id));
    return found == store.index.end() ? nullptr : &store.records[found->second];
}

// The record's variables, in their fixed order.
void Publish(const AccentData::AccentRecord& record) {
    Globals& globals = Globals::Instance();
    const std::string root = std::string(Common::Model::Vars::Accent::PATH) + record.id + ".";
    globals.Set(root + "id", record.id);
    globals.Set(root + "percent", record.percent);
    globals.Set(root + "coverage", record.coverage);
    globals.Set(root + "triggered", record.triggered);
    const std::pair<const char*, const AccentData::TimeRecord*> times[] = {
        {"lastShown", &record.lastShown},
        {"firstTriggered", &record.firstTriggered},
        {"lastIgnored", &record.lastIgnored},
        {"lastTaught", &record.lastTaught},
        {"lastFixed", &record.lastFixed}};
    for (const auto& [name, time] : times) {
        globals.Set(root + name + ".count", time->count);
        globals.Set(root + name + ".time", time->time);
    }
}

// Applies `change` to the record under the lock, then publishes what it became. `change` returns false
// when it changed nothing (nothing is then published).
template <typename Change> void Modify(std::string_view id, bool markDirty, Change change) {
    Store& store = TheStore();
    AccentData::AccentRecord copy;
    {
        // The lock ends with this block, before Publish. The mutex is not recursive, so code run
        // by a variable's change that read an accent here would block itself if the lock were
        // still held.
        std::lock_guard lock(store.mutex);
        AccentData::AccentRecord* record = Find(store, id);
        // An unknown id is dropped silently. A change that returns false must have left the record
        // untouched, since it is neither marked for saving nor published.
        if (!record || !change(*record)) return;
        if (markDirty) store.dirty = true;
        copy = *record;
    }
    Publish(copy);
}

template <typename Reader> auto Read(std::string_view id, Reader read) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const AccentData::AccentRecord* record = Find(store, id);
    // Stands in for an unknown id, so callers get a record's default values and no error. Callers
    // who must tell the difference use Exists or Get.
    static const AccentData::AccentRecord fresh;
    return read(record ? *record : fresh);
}

void Load(Store& store) {
    const std::filesystem::path path = AccentData::FileName();
    std::error_code ec;
    // No file, as on a first run, leaves the records from the sheet as they are. A failed check
    // gives false as well and ends the same way.
    if (!std::filesystem::exists(path, ec)) return;
    std::string error;
    std::optional<std::string> bytes = engine::ReadWholeFile(path, AccentData::kMaxFileBytes, &error);
    std::vector<std::pair<std::string, AccentData::AccentRecord>> read;
    try {
        if (bytes) read = AccentDataFile::Read(*bytes);
    } catch (const std::exception& failure) {
        // A file that was read but cannot be parsed is handled like one that cannot be read:
        // clearing bytes sends both through the branch below.
        bytes.reset();
        error = failure.what();
    }
    if (!bytes) {
        // Kept, not overwritten by the next save: the learner's record may still be recovered from it.
        engine::SetAsideUnreadableFile(path, "AccentData", error, "the accent statistics start fresh");
        return;
    }
    std::vector<AccentData::AccentRecord> loaded;
    {
        // Reading and parsing happen before the lock is taken and publishing after it is released,
        // so other threads wait only for the merge.
        std::lock_guard lock(store.mutex);
        for (auto& [id, record] : read) {
            AccentData::AccentRecord* fresh = Find(store, id);
            if (!fresh) continue;              // an accent no longer in the sheet
            record.id = id;                    // the key names the record it replaces
            record.dialects = fresh->dialects; // the sheet wins over the file
            *fresh = std::move(record);
            loaded.push_back(*fresh);
        }
    }
    for (const AccentData::AccentRecord& record : loaded)
        Publish(record);
}

// Runs on pause and quit without regard to the save interval. lastSave moves on only if the write
// succeeded.
void SaveIfDirty() {
    if (TheStore().dirty && AccentData::Save()) TheStore().lastSave = AccentData::Now();
}

} // namespace

std::filesystem::path AccentData::FileName() {
    return tavimo::engine::DataFolder::File(filename);
}

void AccentData::Init() {
    Store& store = TheStore();
    {
        std::lock_guard lock(store.mutex);
        store.records.clear();
        store.index.clear();
        for (const std::string& id :
             Globals::Instance().Get<Common::Model::TextList>(Common::Model::Sheet::accents)) {
            // An id listed twice keeps its first record; a second one would sit in records where
            // the index could not reach it.
            if (store.index.contains(id)) continue;
            AccentRecord record;
            record.id = id;
            for (const std::string& dialect : Common::Model::Sheet::Accents::Dialects(id))
                record.dialects.insert(dialect);
            // Comes before the push_back, while size() is still the position the new record will
            // take: 0 for the first.
            store.index.emplace(id, store.records.size());
            store.records.push_back(std::move(record));
        }
        store.dirty = false;
        store.saveFailing = false;
    }
    // The save interval counts from here, so the first periodic save comes more than five seconds
    // after Init. Load follows outside the block above because it takes the same mutex itself.
    store.lastSave = Now();
    Load(store);
    if (!store.updateRegistered) {
        store.updateRegistered = true;
        auto& callbacks = Common::Utils::FrameCallbacks::Instance();
        callbacks.AddEveryFrame(Common::Utils::FrameCallbacks::Callback::Free(&AccentData::Update));
        // Leaving the app must not lose the last few seconds of learning (a commit right before quitting
        // is the common case for a one-prompt run); only a killed process loses them.
        callbacks.AddOnPause(Common::Utils::FrameCallbacks::Callback::Free(&SaveIfDirty));
        callbacks.AddOnQuit(Common::Utils::FrameCallbacks::Callback::Free(&SaveIfDirty));
    }
}

bool AccentData::Exists(std::string_view id) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return Find(store, id) != nullptr;
}

float AccentData::GetPercent(std::string_view id) {
    return Read(id, [](const AccentRecord& r) { return r.percent; });
}

std::int32_t AccentData::GetCoverage(std::string_view id) {
    return Read(id, [](const AccentRecord& r) { return r.coverage; });
}

bool AccentData::GetTriggered(std::string_view id) {
    return Read(id, [](const AccentRecord& r) { return r.triggered; });
}

bool AccentData::ContainsDialect(std::string_view id, std::string_view dialect) {
    return Read(id, [dialect](const AccentRecord& r) { return r.dialects.contains(std::string(dialect)); });
}

// An accent counts as presented whether it was taught or ignored, and the larger count wins:
// taught at 3 and ignored at 5 gives 5.
std::int32_t AccentData::GetPresentedCount(std::string_view id) {
    return Read(id, [](const AccentRecord& r) { return std::max(r.lastTaught.count, r.lastIgnored.count); });
}

DateTime AccentData::GetPresentedTime(std::string_view id) {
    // Picks the later of the two by ticks; on a tie the ignored time is returned. This is chosen
    // separately from the count in GetPresentedCount.
    return Read(id, [](const AccentRecord& r) {
        return r.lastTaught.time.ticks > r.lastIgnored.time.ticks ? r.lastTaught.time : r.lastIgnored.time;
    });
}

std::optional<AccentData::AccentRecord> AccentData::Get(std::string_view id) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    const AccentRecord* record = Find(store, id);
    return record ? std::optional<AccentRecord>(*record) : std::nullopt;
}

std::vector<AccentData::AccentRecord> AccentData::Records() {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    return store.records;
}

void AccentData::SetPercent(std::string_view id, float percent) {
    Modify(id, true, [percent](AccentRecord& r) {
        r.percent = percent;
        return true;
    });
}

// Published but not marked dirty, so a change of coverage does not cause a save by itself. The
// value still reaches the file with the next save, which writes whole records.
void AccentData::SetCoverage(std::string_view id, std::int32_t value) {
    Modify(id, false, [value](AccentRecord& r) {
        r.coverage = value;
        return true;
    });
}

void AccentData::SetTriggered(std::string_view id, std::int32_t count) {
    const DateTime now = Now();
    Modify(id, true, [count, now](AccentRecord& r) {
        // Repeated calls keep the count and time of the first one. After SetUntriggered the next
        // call counts as a new first trigger and overwrites them.
        if (r.triggered) return false;
        r.firstTriggered = {count, now};
        r.triggered = true;
        return true;
    });
}

void AccentData::SetUntriggered(std::string_view id, std::int32_t count) {
    const DateTime now = Now();
    Modify(id, true, [count, now](AccentRecord& r) {
        // The counterpart of SetTriggered: lastFixed changes only on the step from triggered to
        // not triggered.
        if (!r.triggered) return false;
        r.lastFixed = {count, now};
        r.triggered = false;
        return true;
    });
}

void AccentData::SetIgnore(std::string_view id, std::int32_t count) {
    const DateTime now = Now();
    Modify(id, true, [count, now](AccentRecord& r) {
        r.lastIgnored = {count, now};
        return true;
    });
}

void AccentData::SetTaught(std::string_view id, std::int32_t count) {
    const DateTime now = Now();
    Modify(id, true, [count, now](AccentRecord& r) {
        r.lastTaught = {count, now};
        return true;
    });
}

bool AccentData::Save() {
    Store& store = TheStore();
    std::string bytes;
    {
        // The lock covers turning the records into bytes but not the disk write, so readers do not
        // wait for the disk.
        std::lock_guard lock(store.mutex);
        bytes = AccentDataFile::Write(store.records);
    }
    std::string error;
    if (!engine::WriteFileAtomically(FileName(), bytes, &error)) {
        if (!store.saveFailing) engine::LogError("AccentData: cannot save the accent statistics: " + error);
        // Stops the same error from being logged at each further attempt. dirty stays set, so a
        // later Update or the quit callback tries again.
        store.saveFailing = true;
        return false;
    }
    store.saveFailing = false;
    store.dirty = false;
    return true;
}

// Removes the file alone. The records in memory stay as they are until Init builds them anew, and
// a file that does not exist is no error.
void AccentData::Clear() {
    std::error_code ec;
    std::filesystem::remove(FileName(), ec);
}

void AccentData::Update() {
    Store& store = TheStore();
    if (!store.dirty) return;
    const DateTime now = Now();
    // Exactly five seconds is still too early. If the clock is set back the difference turns
    // negative, and saving waits until the clock has passed lastSave by the interval again.
    if (now.ticks - store.lastSave.ticks <= kSaveInterval) return;
    if (Save()) store.lastSave = now;
}

bool AccentData::Dirty() {
    return TheStore().dirty;
}

void AccentData::SetClock(WallClock clock) {
    TheStore().clock = std::move(clock);
}

// Both the record times and the save interval are taken from here, so a clock given to SetClock
// governs both; an empty one returns to the system time.
DateTime AccentData::Now() {
    const WallClock& clock = TheStore().clock;
    return clock ? clock() : LocalNow();
}

} // namespace MERAK::LQ
