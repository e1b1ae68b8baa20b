#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/fast_db_accessor.h"
#include "content/fast_db_stream_writer.h"
#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// A single-file column store with a fixed number of rows: fixed-width slots per column, texts and
// lists of texts in an append-only heap at the end of the file. Used by one thread at a time.
// Row indices are checked: a row outside 0..Count-1 or an unknown column throws std::out_of_range.
class FastDB {
public:
    using DataType = FastDBDataType;
    using Column = FastDBColumn;
    using MetaData = FastDBMetaData;
    using ColumnHandle = FastDBColumnHandle;
    enum class State { ERROR = 0, INITIALIZE, STREAM, RANDOM_ACCESS, DISPOSED };

    // Opens a complete file (STREAM; the arguments are then ignored, the file's metadata rules)
    // or, when the file is missing, unreadable or incomplete, creates it anew and empty
    // (INITIALIZE; the caller writes every row, then calls FinishInitialization). A file that is
    // neither missing, empty nor merely interrupted while filling is first set aside as
    // NAME.unreadable-DATE (engine/unreadable_file.h), so nothing a learner built is overwritten.
    FastDB(std::filesystem::path filename, const std::vector<Column>& columns, int64_t count,
           const std::string& version);

    State state() const { return state_; }
    const std::filesystem::path& Filename() const { return filename_; }
    int64_t Count() const { return count_; }
    const std::string& Version() const { return version_; }
    std::vector<Column> Columns() const;

    // INITIALIZE -> STREAM; throws FastDBUnsupported in any other state.
    void FinishInitialization();
    void SwitchToRandomAccess();
    void SwitchToStreamAccess();

    int32_t GetInt(std::string_view column, int64_t row);
    int64_t GetLong(std::string_view column, int64_t row);
    float GetFloat(std::string_view column, int64_t row);
    void Set(std::string_view column, int64_t row, int32_t value);
    void Set(std::string_view column, int64_t row, int64_t value);
    void Set(std::string_view column, int64_t row, float value);
    void Set(std::string_view column, int64_t row, std::string_view text);

    // The heap value of a slot, of any kind (a slot never written yields the metadata record).
    // Throws tavimo::nrbf::FormatError when the slot points at bytes that are no value.
    tavimo::nrbf::Value GetHeap(std::string_view column, int64_t row);
    std::optional<std::string> GetString(std::string_view column, int64_t row);
    // The texts of an array or list of texts; no value for anything else.
    std::optional<std::vector<std::string>> GetStrings(std::string_view column, int64_t row);
    // The same into `into`, reusing its storage, so that a scan over many rows allocates nothing
    // once the buffers have grown; false, with `into` emptied, when the slot holds no such value.
    bool GetStrings(std::string_view column, int64_t row, std::vector<std::string>& into);
    // Appends the value to the heap and points the slot at it; throws FastDBUnsupported in
    // RANDOM_ACCESS.
    void SetHeap(std::string_view column, int64_t row, const tavimo::nrbf::Value& value);

    // A column resolved once, so that a scan does not look its columns up by name on every slot.
    // The handle stays valid for this store in both back ends; throws std::out_of_range for an
    // unknown column. A handle of no column of this store throws std::out_of_range when used.
    ColumnHandle Handle(std::string_view column);
    int32_t GetInt(ColumnHandle column, int64_t row);
    int64_t GetLong(ColumnHandle column, int64_t row);
    float GetFloat(ColumnHandle column, int64_t row);
    void Set(ColumnHandle column, int64_t row, int32_t value);
    void Set(ColumnHandle column, int64_t row, int64_t value);
    void Set(ColumnHandle column, int64_t row, float value);
    bool GetStrings(ColumnHandle column, int64_t row, std::vector<std::string>& into);
    // The texts of an array or list of texts, as GetStrings reads them, but as views that copy
    // nothing; no value for anything else. The views stay valid until the next call on the store.
    std::optional<std::span<const std::string_view>> GetTextViews(ColumnHandle column, int64_t row);

    void Swap(std::string_view column, int64_t row_a, int64_t row_b);
    void SwapAll(int64_t row_a, int64_t row_b);
    void Flush();
    void Dispose();

private:
    FastDBStreamWriter& Stream() {
        if (!stream_) ThrowDisposed();
        return *stream_;
    }
    FastDBAccessor& Mapped() {
        if (!accessor_) ThrowDisposed();
        return *accessor_;
    }
    [[noreturn]] void ThrowDisposed() const;
    void CloseBackEnds();

    State state_ = State::ERROR;
    std::filesystem::path filename_;
    int64_t count_ = 0;
    std::string version_;
    std::unique_ptr<FastDBStreamWriter> stream_;
    std::unique_ptr<FastDBAccessor> accessor_;
};

// The reads and writes by handle run for every slot of a scan; they are defined here so that a
// call costs no more than the back end's own. The stream back end is open exactly in the states
// other than RANDOM_ACCESS and DISPOSED, so its presence alone picks it.
#define FASTDB_HANDLE_DISPATCH(call)                                                                         \
    do {                                                                                                     \
        if (stream_) [[likely]]                                                                              \
            return stream_->call;                                                                            \
        return Mapped().call;                                                                                \
    } while (false)

inline int32_t FastDB::GetInt(ColumnHandle column, int64_t row) {
    FASTDB_HANDLE_DISPATCH(GetInt(column, row));
}
inline int64_t FastDB::GetLong(ColumnHandle column, int64_t row) {
    FASTDB_HANDLE_DISPATCH(GetLong(column, row));
}
inline float FastDB::GetFloat(ColumnHandle column, int64_t row) {
    FASTDB_HANDLE_DISPATCH(GetFloat(column, row));
}
inline void FastDB::Set(ColumnHandle column, int64_t row, int32_t value) {
    FASTDB_HANDLE_DISPATCH(Set(column, row, value));
}
inline void FastDB::Set(ColumnHandle column, int64_t row, int64_t value) {
    FASTDB_HANDLE_DISPATCH(Set(column, row, value));
}
inline void FastDB::Set(ColumnHandle column, int64_t row, float value) {
    FASTDB_HANDLE_DISPATCH(Set(column, row, value));
}
inline bool FastDB::GetStrings(ColumnHandle column, int64_t row, std::vector<std::string>& into) {
    FASTDB_HANDLE_DISPATCH(GetStrings(column, row, into));
}
inline std::optional<std::span<const std::string_view>> FastDB::GetTextViews(ColumnHandle column,
                                                                             int64_t row) {
    FASTDB_HANDLE_DISPATCH(GetTextViews(column, row));
}

#undef FASTDB_HANDLE_DISPATCH

} // namespace MERAK::LQ::Content
