#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/fast_db.h"
#include "content/fast_db_indexer.h"
#include "content/history_content.h"

namespace MERAK::LQ::Content {

// Where opening the history reports its progress ("bg_status", "out_of_order") and the errors it
// survives (a failed copy). Called on the thread that opens the file.
class HistoryReporter : public FastDBReporter {
public:
    virtual void Error(std::string_view message) = 0;
};

// The phrase-history file: one row per lesson id of the content, in lesson order, in the column
// store, with the learner's counters and the columns derived from the content (keys, validity,
// phonemes, accents). Opening it builds a missing or broken file, and migrates a file built from
// other lessons or other accent content through a temporary file, keeping the learner's columns
// ("score", "lastUsedCount", "timesUsed") of every lesson id that stays.
//
// One thread at a time (the scorer's, under its main lock). The per-row accessors take a row in
// 0..Count()-1 and throw std::out_of_range outside it; errors of the file system propagate.
class HistoryData {
public:
    static constexpr const char* kId = "id";
    static constexpr const char* kScore = "score";
    static constexpr const char* kRow = "row";
    static constexpr const char* kLastUsedCount = "lastUsedCount";
    static constexpr const char* kTimesUsed = "timesUsed";
    static constexpr const char* kKey = "Key";
    static constexpr const char* kValid = "valid";
    static constexpr const char* kPhonemes = "phonemes";
    static constexpr const char* kAccents = "accents";

    // The nine columns, in file order.
    static const std::vector<FastDB::Column>& Columns();

    // Opens (building or migrating as needed) the history of `content` in `file`. The content must
    // outlive this object.
    HistoryData(const HistoryContent& content, std::filesystem::path file, HistoryReporter& reporter);

    int64_t Count() const { return store_->Count(); }
    FastDB& Store() { return *store_; }
    const std::filesystem::path& FileName() const { return file_; }

    std::optional<std::string> GetId(int64_t row) { return store_->GetString(kId, row); }
    float GetScore(int64_t row) { return store_->GetFloat(kScore, row); }
    void SetScore(int64_t row, float score) { store_->Set(kScore, row, score); }
    int32_t GetLastUsedCount(int64_t row) { return store_->GetInt(kLastUsedCount, row); }
    void SetLastUsedCount(int64_t row, int32_t count) { store_->Set(kLastUsedCount, row, count); }
    int32_t GetTimesUsed(int64_t row) { return store_->GetInt(kTimesUsed, row); }
    void SetTimesUsed(int64_t row, int32_t times) { store_->Set(kTimesUsed, row, times); }
    bool GetValid(int64_t row) { return store_->GetInt(kValid, row) != 0; }
    int32_t GetRow(int64_t row) { return store_->GetInt(kRow, row); }
    std::vector<std::string> GetPhonemes(int64_t row) {
        return store_->GetStrings(kPhonemes, row).value_or(std::vector<std::string>{});
    }
    std::vector<std::string> GetAccents(int64_t row) {
        return store_->GetStrings(kAccents, row).value_or(std::vector<std::string>{});
    }
    // The row of a lesson id, or -1 (a binary search of the id column).
    int64_t RowOf(std::string_view id) { return index_->GetIndex(id); }

    // Writes every row of a new store from the content, completes it and reopens it for reading.
    static void InitDB(FastDB& store, const HistoryContent& content, FastDBReporter& reporter);
    // Whether the store holds exactly the nine columns, the lesson ids in order and the version.
    static bool Verify(FastDB& store, const std::vector<std::string>& lessonIds, const std::string& version);
    // Carries the learner's columns of every lesson id of `from` that `to` also has.
    static void Copy(FastDB& from, FastDBIndexer& fromIndex, FastDB& to, FastDBIndexer& toIndex,
                     FastDBReporter& reporter);
    static void CopyElement(FastDB& from, FastDBIndexer& fromIndex, FastDB& to, FastDBIndexer& toIndex,
                            std::string_view id);

    void Flush() { store_->Flush(); }
    // Disposes the store and deletes the file.
    void Clear();
    void Dispose() { store_->Dispose(); }

private:
    void Open();
    void SetAsideIfNoStore();
    void Migrate();

    const HistoryContent& content_;
    std::filesystem::path file_;
    HistoryReporter& reporter_;
    std::unique_ptr<FastDB> store_;
    std::unique_ptr<FastDBIndexer> index_;
};

} // namespace MERAK::LQ::Content
