#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/fast_db_column_table.h"
#include "content/fast_db_heap_texts.h"
#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// The memory-mapped back end: the whole file mapped read-write for random access to a complete
// store. The mapping has a fixed size, so it cannot append heap values.
class FastDBAccessor : private FastDBHeapSource {
public:
    // Maps the file. Not Ready when it is missing, unreadable, not a store or incomplete; then
    // every access by column name fails. A read-only accessor refuses writes (std::logic_error).
    explicit FastDBAccessor(const std::filesystem::path& filename, bool writable = true);
    ~FastDBAccessor();
    FastDBAccessor(const FastDBAccessor&) = delete;
    FastDBAccessor& operator=(const FastDBAccessor&) = delete;

    bool Ready() const { return ready_; }
    // Why the file is not Ready, for a person: "is empty", "ends before its rows do: ...", ...; empty
    // when Ready.
    const std::string& Problem() const { return problem_; }
    // The metadata as read, also when the file is incomplete (empty when unreadable).
    const FastDBMetaData& MetaData() const { return meta_; }
    int64_t Count() const { return count_; }
    int64_t TotalColumns() const { return total_columns_; }
    const std::string& Version() const { return meta_.version; }
    const std::vector<FastDBColumn>& Columns() const { return meta_.columns; }
    bool HasColumn(std::string_view name) const;
    FastDBDataType ColumnType(std::string_view name) const;
    // The column resolved once, for the reads and writes by handle below (the same handle as the
    // stream back end's); throws std::out_of_range for a column the file does not have.
    FastDBColumnHandle Handle(std::string_view name) const { return columns_.Handle(name); }

    // Throws std::out_of_range for a column the file does not have or a row outside the store.
    int64_t GetOffset(std::string_view column, int64_t row) const;
    int32_t GetInt(std::string_view column, int64_t row) const;
    int64_t GetLong(std::string_view column, int64_t row) const;
    float GetFloat(std::string_view column, int64_t row) const;
    void Set(std::string_view column, int64_t row, int32_t value);
    void Set(std::string_view column, int64_t row, int64_t value);
    void Set(std::string_view column, int64_t row, float value);
    // The value the slot points at; throws tavimo::nrbf::FormatError when the bytes are no value.
    tavimo::nrbf::Value GetHeap(std::string_view column, int64_t row) const;
    // The typed reads of FastDB::GetString and FastDB::GetStrings.
    std::optional<std::string> GetString(std::string_view column, int64_t row);
    bool GetStrings(std::string_view column, int64_t row, std::vector<std::string>& into);
    void Swap(std::string_view column, int64_t row_a, int64_t row_b);

    // The same by handle; throws std::out_of_range for a handle of no column of this file.
    int64_t GetOffset(FastDBColumnHandle column, int64_t row) const;
    int32_t GetInt(FastDBColumnHandle column, int64_t row) const;
    int64_t GetLong(FastDBColumnHandle column, int64_t row) const;
    float GetFloat(FastDBColumnHandle column, int64_t row) const;
    void Set(FastDBColumnHandle column, int64_t row, int32_t value);
    void Set(FastDBColumnHandle column, int64_t row, int64_t value);
    void Set(FastDBColumnHandle column, int64_t row, float value);
    bool GetStrings(FastDBColumnHandle column, int64_t row, std::vector<std::string>& into);
    // The texts of FastDB::GetTextViews, valid until the next call on this accessor.
    std::optional<std::span<const std::string_view>> GetTextViews(FastDBColumnHandle column, int64_t row);

    void Flush();
    void Dispose();

private:
    template <typename T> T Load(int64_t offset) const;
    template <typename T> void Store(int64_t offset, T value);
    [[noreturn]] static void ThrowOutsideFile();
    // The heap address a slot holds, checked to lie inside the file.
    int64_t HeapAddress(int64_t slot) const;
    tavimo::nrbf::Value ValueAt(int64_t address) const;
    std::span<const uint8_t> HeapWindow(int64_t address, size_t want) override;
    tavimo::nrbf::Value HeapValue(int64_t address) override;

    FastDBColumnTable columns_; // name -> first-slot offset and descriptor
    FastDBHeapTexts heap_texts_;
    FastDBMetaData meta_;
    uint8_t* mapping_ = nullptr;
    size_t length_ = 0;
    bool writable_ = true;
    bool ready_ = false;
    std::string problem_;
    int64_t count_ = 0;
    int64_t total_columns_ = 0;
};

// The slot reads run for every slot of a scan; they are defined here so that a read through the
// facade costs one call.
inline int64_t FastDBAccessor::GetOffset(std::string_view column, int64_t row) const {
    return FastDBColumnTable::SlotOffset(columns_.Get(column), row, count_);
}

template <typename T> T FastDBAccessor::Load(int64_t offset) const {
    if (static_cast<uint64_t>(offset) + sizeof(T) > length_) ThrowOutsideFile();
    T value;
    std::memcpy(&value, mapping_ + offset, sizeof(T));
    return value;
}

inline int64_t FastDBAccessor::GetOffset(FastDBColumnHandle column, int64_t row) const {
    return FastDBColumnTable::SlotOffset(columns_.At(column), row, count_);
}

inline int32_t FastDBAccessor::GetInt(std::string_view column, int64_t row) const {
    return Load<int32_t>(GetOffset(column, row));
}
inline int64_t FastDBAccessor::GetLong(std::string_view column, int64_t row) const {
    return Load<int64_t>(GetOffset(column, row));
}
inline float FastDBAccessor::GetFloat(std::string_view column, int64_t row) const {
    return Load<float>(GetOffset(column, row));
}
inline int32_t FastDBAccessor::GetInt(FastDBColumnHandle column, int64_t row) const {
    return Load<int32_t>(GetOffset(column, row));
}
inline int64_t FastDBAccessor::GetLong(FastDBColumnHandle column, int64_t row) const {
    return Load<int64_t>(GetOffset(column, row));
}
inline float FastDBAccessor::GetFloat(FastDBColumnHandle column, int64_t row) const {
    return Load<float>(GetOffset(column, row));
}

} // namespace MERAK::LQ::Content
