#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/fast_db_buffered_file.h"
#include "content/fast_db_column_table.h"
#include "content/fast_db_heap_texts.h"
#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// The stream back end: one handle with its own buffer per column, so that scanning rows of
// several columns in turn reloads no buffer, plus a heap writer handle (kept at the end of the
// file) and a heap reader handle.
class FastDBStreamWriter final : private FastDBHeapSource {
public:
    // Opens the file. Not Ready when it is missing, unreadable, not a store, or incomplete.
    explicit FastDBStreamWriter(std::filesystem::path filename);
    ~FastDBStreamWriter();

    bool Ready() const { return ready_; }
    // The metadata was read and says the filling was never completed.
    bool Interrupted() const { return interrupted_; }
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
    // A column's own cursor, one per column in the table's order: its handle on the file and where
    // the rows whose slots the handle's buffer holds lie in it. Those rows are read in place: a
    // slot read is an index, one range check, which also refuses every row outside the store, and
    // a copy. Any other row goes through the handle, and the rows held are worked out again
    // whenever a read or a write may have moved its buffer.
    struct ColumnAccess {
        const uint8_t* held = nullptr; // the slot of row held_begin, in the buffer
        uint64_t held_begin = 0;
        uint64_t held_count = 0; // rows from held_begin on whose widest read the buffer holds
        uint64_t width = 0;
        uint64_t first = 0;               // the file offset of row 0's slot
        FastDBBufferedFile* fs = nullptr; // the column's own handle, owned by column_files_
    };
    ColumnAccess& Access(FastDBColumnHandle column) {
        if (column.index >= column_count_) FastDBColumnTable::ThrowNoHandle(column);
        return column_access_[column.index];
    }
    ColumnAccess& Access(std::string_view name) {
        return column_access_[columns_.IndexOf(columns_.Get(name))];
    }
    // Throws std::out_of_range for a row outside the store.
    uint64_t SlotOffset(const ColumnAccess& column, int64_t row) const {
        // One unsigned comparison refuses negative rows too.
        if (static_cast<uint64_t>(row) >= static_cast<uint64_t>(count_))
            FastDBColumnTable::ThrowNoRow(row, count_);
        return column.first + static_cast<uint64_t>(row) * column.width;
    }
    template <typename T> T ReadSlot(ColumnAccess& column, int64_t row) {
        // Unsigned, so that a row before the held ones, or a negative one, falls outside too.
        const uint64_t index = static_cast<uint64_t>(row) - column.held_begin;
        if (index < column.held_count) [[likely]] {
            T value;
            std::memcpy(&value, column.held + index * column.width, sizeof value);
            return value;
        }
        return ReadSlotThroughFile<T>(column, row);
    }
    template <typename T> T ReadSlotThroughFile(ColumnAccess& column, int64_t row);
    // Works out the rows the column's buffer holds.
    void Hold(ColumnAccess& column) const;
    template <typename T> void WriteSlot(ColumnAccess& column, int64_t row, T value) {
        const uint64_t at = SlotOffset(column, row);
        if (!column.fs->WriteInPlace(at, value)) WriteSlotThroughFile(column, at, value);
    }
    template <typename T> void WriteSlotThroughFile(ColumnAccess& column, uint64_t at, T value);
    // The heap address a slot holds, checked to lie inside the file; makes the heap writer's
    // values readable through the heap reader.
    int64_t HeapAddress(ColumnAccess& column, int64_t row);
    // HeapAddress for an address at or past the heap end last known: the file may have grown.
    int64_t AddressPastHeapEnd(int64_t address);
    std::span<const uint8_t> HeapWindow(int64_t address, size_t want) override {
        return heap_read_->View(static_cast<uint64_t>(address), want);
    }
    tavimo::nrbf::Value HeapValue(int64_t address) override;

    std::filesystem::path filename_;
    FastDBColumnTable columns_; // name -> first-slot offset and descriptor
    std::vector<std::unique_ptr<FastDBBufferedFile>> column_files_; // one handle per column
    std::unique_ptr<ColumnAccess[]> column_access_;                 // by column position
    size_t column_count_ = 0;
    FastDBMetaData meta_;
    std::unique_ptr<FastDBBufferedFile> heap_stream_;
    std::unique_ptr<FastDBBufferedFile> heap_read_;
    uint64_t heap_end_ = 0; // the file's length as the heap writer last knew it
    FastDBHeapTexts heap_texts_;
    bool ready_ = false;
    bool interrupted_ = false;
    int64_t count_ = 0;
    int64_t total_columns_ = 0;
};

// The slot and heap reads run for every slot of a scan; they are defined here so that a read
// through the facade costs no call beyond the decoder's.
inline int32_t FastDBStreamWriter::GetInt(std::string_view column, int64_t row) {
    return ReadSlot<int32_t>(Access(column), row);
}
inline int64_t FastDBStreamWriter::GetLong(std::string_view column, int64_t row) {
    return ReadSlot<int64_t>(Access(column), row);
}
inline float FastDBStreamWriter::GetFloat(std::string_view column, int64_t row) {
    return ReadSlot<float>(Access(column), row);
}
inline int32_t FastDBStreamWriter::GetInt(FastDBColumnHandle column, int64_t row) {
    return ReadSlot<int32_t>(Access(column), row);
}
inline int64_t FastDBStreamWriter::GetLong(FastDBColumnHandle column, int64_t row) {
    return ReadSlot<int64_t>(Access(column), row);
}
inline float FastDBStreamWriter::GetFloat(FastDBColumnHandle column, int64_t row) {
    return ReadSlot<float>(Access(column), row);
}

inline void FastDBStreamWriter::Set(FastDBColumnHandle column, int64_t row, int32_t value) {
    WriteSlot(Access(column), row, value);
}
inline void FastDBStreamWriter::Set(FastDBColumnHandle column, int64_t row, int64_t value) {
    WriteSlot(Access(column), row, value);
}
inline void FastDBStreamWriter::Set(FastDBColumnHandle column, int64_t row, float value) {
    WriteSlot(Access(column), row, value);
}

inline int64_t FastDBStreamWriter::HeapAddress(ColumnAccess& column, int64_t row) {
    const auto address = ReadSlot<int64_t>(column, row);
    // A value appended through the heap writer is readable at once.
    if (heap_stream_->Unflushed()) heap_stream_->Flush();
    if (address < 0 || static_cast<uint64_t>(address) >= heap_end_) return AddressPastHeapEnd(address);
    return address;
}

inline std::optional<std::span<const std::string_view>>
FastDBStreamWriter::GetTextViews(FastDBColumnHandle column, int64_t row) {
    return heap_texts_.TextViews(*this, HeapAddress(Access(column), row));
}

} // namespace MERAK::LQ::Content
