#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/date_time.h"

namespace MERAK::LQ {

// The learner's per-accent statistics: one record per accent of the accents sheet, saved to the file
// "accentdata" in the data folder at most every 5 seconds after a change, and mirrored into
// "runtime.accents.<id>." variables after every change.
//
// Threads: everything runs on the main thread except the phrase scorer's reads (GetPercent,
// GetCoverage, ContainsDialect and the other getters), which may come from its own thread at any
// time. The records are guarded by one lock: setters change a record under it and publish a copy
// after releasing it, getters read under it, so a reader never sees a half-changed record and the
// variable store's listeners never run with the lock held.
class AccentData {
public:
    // When something last happened: the practice count then and the local wall-clock time.
    struct TimeRecord {
        std::int32_t count = 0;
        Common::Model::DateTime time; // the minimum date-time for something that never happened
        friend bool operator==(const TimeRecord&, const TimeRecord&) = default;
    };

    struct AccentRecord {
        std::string id;
        float percent = 0.0f;
        std::int32_t coverage = 0;
        bool triggered = false;
        TimeRecord lastShown; // carried as the file holds it, never changed
        TimeRecord firstTriggered;
        TimeRecord lastIgnored;
        TimeRecord lastTaught;
        TimeRecord lastFixed;
        std::set<std::string> dialects;
        friend bool operator==(const AccentRecord&, const AccentRecord&) = default;
    };

    static constexpr const char* filename = "accentdata";
    // The data folder, "/", then filename.
    static std::filesystem::path FileName();

    // A fresh record per accent of "sheet.accents" (sheet order) with its dialects, lastSave = now,
    // then the file: records of accents still in the sheet replace the fresh ones and are published.
    // A file that exists but is refused is set aside as "accentdata.unreadable-DATE"
    // (unreadable_file.h) and the statistics start fresh; it is never overwritten.
    // Registers the per-frame autosave, and a save of pending changes when the app pauses or quits,
    // once per process. Calling it again starts afresh.
    static void Init();

    static bool Exists(std::string_view id);
    // The getters read a record of `data`; an unknown id reads as a fresh record.
    static float GetPercent(std::string_view id);
    static std::int32_t GetCoverage(std::string_view id);
    static bool GetTriggered(std::string_view id);
    static bool ContainsDialect(std::string_view id, std::string_view dialect);
    // The greater of lastTaught.count and lastIgnored.count.
    static std::int32_t GetPresentedCount(std::string_view id);
    // The later of lastTaught.time and lastIgnored.time.
    static Common::Model::DateTime GetPresentedTime(std::string_view id);
    // A copy of one record, none for an unknown id.
    static std::optional<AccentRecord> Get(std::string_view id);
    // Copies of every record in sheet order.
    static std::vector<AccentRecord> Records();

    // The setters change a record of `data` (an unknown id is ignored) and publish it. All but
    // SetCoverage mark the store dirty; SetTriggered and SetUntriggered act only on a change of state.
    static void SetPercent(std::string_view id, float percent);
    static void SetCoverage(std::string_view id, std::int32_t value);
    static void SetTriggered(std::string_view id, std::int32_t count);
    static void SetUntriggered(std::string_view id, std::int32_t count);
    static void SetIgnore(std::string_view id, std::int32_t count);
    static void SetTaught(std::string_view id, std::int32_t count);

    // Writes the whole map to FileName (atomically) and clears dirty. A failure is logged, keeps dirty
    // set and returns false.
    static bool Save();
    // Deletes the file if it exists; the records in memory stay.
    static void Clear();
    // The per-frame autosave: Save when dirty and more than 5 seconds have passed since the last save.
    static void Update();
    static bool Dirty();

    // The local wall clock (also for tests, which set a clock they control); none restores the real one.
    using WallClock = std::function<Common::Model::DateTime()>;
    static void SetClock(WallClock clock);
    static Common::Model::DateTime Now();

    // The largest accentdata file read.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
};

} // namespace MERAK::LQ
