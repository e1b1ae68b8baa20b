#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/fast_db_buffered_file.h"
#include "content/fast_db_column_table.h"
#include "content/fast_db_heap_texts.h"
#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// The stream back end: one handle with its own cursor per column, so that scanning rows of
// several columns in turn moves no file position, plus a heap writer handle (kept at the end of
// the file) and a heap reader handle.
class FastDBStreamWriter : private FastDBHeapSource {
public:
    // Opens the file. Not Ready when it is missing, unreadable, not a store, or incomplete.
    explicit FastDBStreamWriter(std::filesystem::path filename);
    ~FastDBStreamWriter();

    struct ColumnAccess {
        std::string name;
        std::unique_ptr<FastDBBufferedFile> fs;
    };

    bool Ready() const { return ready_; }
    int64_t Count() const { return count_; }
    int64_t TotalColumns() const { return total_columns_; }
    const std::string& Version() const { return meta_.version; }
    const std::vector<FastDBColumn>& Columns() const { return meta_.columns; }
    const std::filesystem::path& Filename() const { return filename_; }
    // The column resolved once, for the reads and writes by handle below (the same handle as the
    // memory-mapped back end's); throws std::out_of_range for a column the file does not have.
    FastDBColumnHandle Handle(std::string_view name) const { return columns_.Handle(name); }

    // Throws std::out_of_range for a column the file does not have or a row outside the store.
    int64_t GetOffset(std::string_view column, int64_t row) const;
    int32_t GetInt(std::string_view column, int64_t row);
    int64_t GetLong(std::string_view column, int64_t row);
    float GetFloat(std::string_view column, int64_t row);
    void Set(std::string_view column, int64_t row, int32_t value);
    void Set(std::string_view column, int64_t row, int64_t value);
    void Set(std::string_view column, int64_t row, float value);
    // The value the slot points at (the metadata record for a slot never written). Throws
    // tavimo::nrbf::FormatError when the bytes there are no value.
    tavimo::nrbf::Value GetHeap(std::string_view column, int64_t row);
    // The typed reads of FastDB::GetString and FastDB::GetStrings.
    std::optional<std::string> GetString(std::string_view column, int64_t row);
    bool GetStrings(std::string_view column, int64_t row, std::vector<std::string>& into);
    void SetHeap(std::string_view column, int64_t row, const tavimo::nrbf::Value& value);
    void Swap(std::string_view column, int64_t row_a, int64_t row_b);

    // The same by handle; throws std::out_of_range for a handle of no column of this file.
    int32_t GetInt(FastDBColumnHandle column, int64_t row);
    int64_t GetLong(FastDBColumnHandle column, int64_t row);
    float GetFloat(FastDBColumnHandle column, int64_t row);
    void Set(FastDBColumnHandle column, int64_t row, int32_t value);
    void Set(FastDBColumnHandle column, int64_t row, int64_t value);
    void Set(FastDBColumnHandle column, int64_t row, float value);
    bool GetStrings(FastDBColumnHandle column, int64_t row, std::vector<std::string>& into);
    // The texts of FastDB::GetTextViews, valid until the next call on this back end.
    std::optional<std::span<const std::string_view>> GetTextViews(FastDBColumnHandle column, int64_t row);

    // Flushes every column, then marks the file complete, durably: the data reaches the disk
    // before the flag does.
    void FinishInitialization();
    void Flush();
    void Dispose();

private:
    using Entry = FastDBColumnTable::Entry;
    // The column's cursor, moved to the row's slot.
    FastDBBufferedFile& Cursor(const Entry& column, int64_t row);
    template <typename T> T ReadSlot(const Entry& column, int64_t row);
    template <typename T> void WriteSlot(const Entry& column, int64_t row, T value);
    // The heap address a slot holds, checked to lie inside the file; makes the heap writer's
    // values readable through the heap reader.
    int64_t HeapAddress(const Entry& column, int64_t row);
    std::span<const uint8_t> HeapWindow(int64_t address, size_t want) override;
    tavimo::nrbf::Value HeapValue(int64_t address) override;

    std::filesystem::path filename_;
    FastDBColumnTable columns_;               // name -> first-slot offset and descriptor
    std::vector<ColumnAccess> column_access_; // one cursor per column, in the table's order
    FastDBMetaData meta_;
    std::unique_ptr<FastDBBufferedFile> heap_stream_;
    std::unique_ptr<FastDBBufferedFile> heap_read_;
    uint64_t heap_end_ = 0; // the file's length as the heap writer last knew it
    FastDBHeapTexts heap_texts_;
    bool ready_ = false;
    int64_t count_ = 0;
    int64_t total_columns_ = 0;
};

// The slot reads run for every slot of a scan; they are defined here so that a read through the
// facade costs one call.
inline FastDBBufferedFile& FastDBStreamWriter::Cursor(const Entry& entry, int64_t row) {
    const auto offset = static_cast<uint64_t>(FastDBColumnTable::SlotOffset(entry, row, count_));
    FastDBBufferedFile& cursor = *column_access_[columns_.IndexOf(entry)].fs;
    // Only a cursor that is not already at the slot moves.
    if (cursor.Position() != offset) cursor.Seek(offset);
    return cursor;
}

template <typename T> T FastDBStreamWriter::ReadSlot(const Entry& column, int64_t row) {
    T value;
    Cursor(column, row).Read(&value, sizeof value);
    return value;
}

inline int32_t FastDBStreamWriter::GetInt(std::string_view column, int64_t row) {
    return ReadSlot<int32_t>(columns_.Get(column), row);
}
inline int64_t FastDBStreamWriter::GetLong(std::string_view column, int64_t row) {
    return ReadSlot<int64_t>(columns_.Get(column), row);
}
inline float FastDBStreamWriter::GetFloat(std::string_view column, int64_t row) {
    return ReadSlot<float>(columns_.Get(column), row);
}
inline int32_t FastDBStreamWriter::GetInt(FastDBColumnHandle column, int64_t row) {
    return ReadSlot<int32_t>(columns_.At(column), row);
}
inline int64_t FastDBStreamWriter::GetLong(FastDBColumnHandle column, int64_t row) {
    return ReadSlot<int64_t>(columns_.At(column), row);
}
inline float FastDBStreamWriter::GetFloat(FastDBColumnHandle column, int64_t row) {
    return ReadSlot<float>(columns_.At(column), row);
}

} // namespace MERAK::LQ::Content
