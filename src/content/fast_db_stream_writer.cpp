/*
 * Reads and writes a store through buffered file handles. A slot read is served from its column's
 * buffer when the row is held there; otherwise it goes through the column's handle, and Hold then
 * works out which rows are in memory. Heap values are appended at heap_end_ by one handle and read
 * back by another, with the slot holding the address. A new store is filled while Ready is still
 * false, and FinishInitialization follows once all values are in.
 */
#include "content/fast_db_stream_writer.h"

#include <limits>
#include <stdexcept>

#include "nrbf/format_error.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"

namespace MERAK::LQ::Content {

namespace {

// A scan reads the whole heap through the heap reader: a buffer twice the usual size halves the
// reads the system serves, each of which costs about as much as copying a few kilobytes, and it
// still fits a core's own cache.
constexpr size_t kHeapReadBuffer = 128 * 1024;

// A store's layout must lie inside its file, or slot arithmetic would leave it.
bool LayoutFits(const FastDBMetaData& meta, uint64_t length) {
    // Bounding the count by the file length first keeps the product below from overflowing.
    if (static_cast<uint64_t>(meta.count) > length) return false;
    for (size_t i = 0; i < meta.columns.size(); ++i) {
        const int64_t offset = meta.offsets[i];
        const int64_t size = meta.count * meta.columns[i].DataSize();
        // Compares with length - offset instead of adding, which could wrap. In a 620-byte file an
        // area at 540 may take 80 bytes, not 81.
        if (offset < 0 || static_cast<uint64_t>(offset) > length ||
            static_cast<uint64_t>(size) > length - offset) {
            return false;
        }
    }
    return true;
}

} // namespace

// An exception while opening is swallowed and leaves the object without columns and not ready.
FastDBStreamWriter::FastDBStreamWriter(std::filesystem::path filename) : filename_(std::move(filename)) {
    std::error_code error;
    if (!std::filesystem::exists(filename_, error)) return;
    try {
        heap_stream_ = std::make_unique<FastDBBufferedFile>(filename_);
        heap_read_ = std::make_unique<FastDBBufferedFile>(filename_, kHeapReadBuffer);
        const uint64_t length = heap_stream_->Length();
        FastDBFileInput input(*heap_stream_);
        meta_ = MetaDataFromGraph(tavimo::nrbf::ReadGraph(input));
        // Set before the layout is checked, so an unfinished file with a bad layout still counts
        // as interrupted.
        interrupted_ = !meta_.initialized;
        if (!LayoutFits(meta_, length)) return;
        // Reading has just stopped after the metadata block, so the heap range starts no lower
        // than this even when there are no columns.
        uint64_t columns_end = heap_stream_->Position();
        if (!columns_.Assign(meta_)) return; // two columns of one name
        column_access_ = std::make_unique<ColumnAccess[]>(columns_.entries().size());
        for (const FastDBColumnTable::Entry& entry : columns_.entries()) {
            auto file = std::make_unique<FastDBBufferedFile>(filename_);
            const uint64_t end = entry.offset + meta_.count * entry.width;
            file->Own(entry.offset, end);
            columns_end = std::max(columns_end, end);
            ColumnAccess& access = column_access_[column_count_++];
            access.width = static_cast<uint64_t>(entry.width);
            access.first = static_cast<uint64_t>(entry.offset);
            access.fs = file.get();
            column_files_.push_back(std::move(file));
        }
        heap_stream_->Own(columns_end, std::numeric_limits<uint64_t>::max());
        heap_stream_->Seek(length);
        heap_end_ = length;
        total_columns_ = static_cast<int64_t>(meta_.columns.size());
        count_ = meta_.count;
        // The count and columns are set up for an uninitialized store too, since it is filled
        // through this same object.
        ready_ = meta_.initialized;
    } catch (const std::exception&) {
        columns_.Clear();
        column_access_.reset();
        column_count_ = 0;
        column_files_.clear();
        ready_ = false;
    }
}

FastDBStreamWriter::~FastDBStreamWriter() {
    try {
        Dispose();
    } catch (const std::exception&) {
        // Nothing to report to from a destructor; Dispose is called explicitly where it matters.
    }
}

int64_t FastDBStreamWriter::GetOffset(std::string_view column, int64_t row) const {
    return FastDBColumnTable::SlotOffset(columns_.Get(column), row, count_);
}

// Finds the rows that ReadSlot may copy straight from the buffer. The first row is rounded up, and
// the last must have 8 bytes from its slot's start. With width 4, row 0 at offset 500, a window of
// bytes 1002 to 1101 and enough rows in the store, rows 126 to 148 are held.
void FastDBStreamWriter::Hold(ColumnAccess& column) const {
    // A slot read takes up to the widest slot's bytes from the slot's start.
    constexpr uint64_t kWidest = 8;
    // With no rows held, the range check in ReadSlot fails for every row, so the early returns
    // below leave no old pointer in use.
    column.held_count = 0;
    const uint64_t start = column.fs->WindowStart();
    const std::span<const uint8_t> window = column.fs->Window();
    const uint64_t end = start + window.size();
    // Keeps the unsigned subtraction for end_row from wrapping and a zero width from being divided
    // by.
    if (column.width == 0 || end < column.first + kWidest) return;
    const uint64_t begin_row =
        start <= column.first ? 0 : (start - column.first + column.width - 1) / column.width;
    const uint64_t end_row =
        std::min((end - kWidest - column.first) / column.width + 1, static_cast<uint64_t>(count_));
    if (end_row <= begin_row) return;
    column.held = window.data() + (column.first + begin_row * column.width - start);
    column.held_begin = begin_row;
    column.held_count = end_row - begin_row;
}

// SlotOffset throws for a row outside the store before the file is touched. The read may move the
// buffer, hence the new Hold.
template <typename T> T FastDBStreamWriter::ReadSlotThroughFile(ColumnAccess& column, int64_t row) {
    const T value = column.fs->ReadAt<T>(SlotOffset(column, row));
    Hold(column);
    return value;
}
// The header's inline accessors call this template but its body is here, so each slot type needs
// an instantiation.
template int32_t FastDBStreamWriter::ReadSlotThroughFile<int32_t>(ColumnAccess&, int64_t);
template int64_t FastDBStreamWriter::ReadSlotThroughFile<int64_t>(ColumnAccess&, int64_t);
template float FastDBStreamWriter::ReadSlotThroughFile<float>(ColumnAccess&, int64_t);

template <typename T>
void FastDBStreamWriter::WriteSlotThroughFile(ColumnAccess& column, uint64_t at, T value) {
    FastDBBufferedFile& file = *column.fs;
    const uint64_t start = file.WindowStart();
    const size_t held = file.Window().size();
    file.Seek(at);
    file.Write(&value, sizeof value);
    // A write that moved or lengthened the buffer changes which rows it holds.
    if (file.WindowStart() != start || file.Window().size() != held) Hold(column);
}
template void FastDBStreamWriter::WriteSlotThroughFile<int32_t>(ColumnAccess&, uint64_t, int32_t);
template void FastDBStreamWriter::WriteSlotThroughFile<int64_t>(ColumnAccess&, uint64_t, int64_t);
template void FastDBStreamWriter::WriteSlotThroughFile<float>(ColumnAccess&, uint64_t, float);

void FastDBStreamWriter::Set(std::string_view column, int64_t row, int32_t value) {
    WriteSlot(Access(column), row, value);
}
void FastDBStreamWriter::Set(std::string_view column, int64_t row, int64_t value) {
    WriteSlot(Access(column), row, value);
}
void FastDBStreamWriter::Set(std::string_view column, int64_t row, float value) {
    WriteSlot(Access(column), row, value);
}

int64_t FastDBStreamWriter::AddressPastHeapEnd(int64_t address) {
    // The heap writer is the only handle that lengthens the file; asking the file system again
    // is needed only for an address past what it wrote.
    if (address >= 0) heap_end_ = heap_stream_->Length();
    if (address < 0 || static_cast<uint64_t>(address) >= heap_end_) {
        throw tavimo::nrbf::FormatError("heap address " + std::to_string(address) + " lies outside the file");
    }
    return address;
}

tavimo::nrbf::Value FastDBStreamWriter::HeapValue(int64_t address) {
    heap_read_->Seek(static_cast<uint64_t>(address));
    FastDBFileInput input(*heap_read_);
    return tavimo::nrbf::ReadGraph(input);
}

tavimo::nrbf::Value FastDBStreamWriter::GetHeap(std::string_view column, int64_t row) {
    return HeapValue(HeapAddress(Access(column), row));
}

std::optional<std::string> FastDBStreamWriter::GetString(std::string_view column, int64_t row) {
    // The object passes itself as the FastDBHeapSource, whose HeapWindow and HeapValue give access
    // to the heap bytes.
    return heap_texts_.Text(*this, HeapAddress(Access(column), row));
}

bool FastDBStreamWriter::GetStrings(std::string_view column, int64_t row, std::vector<std::string>& into) {
    return heap_texts_.Texts(*this, HeapAddress(Access(column), row), into);
}

bool FastDBStreamWriter::GetStrings(FastDBColumnHandle column, int64_t row, std::vector<std::string>& into) {
    return heap_texts_.Texts(*this, HeapAddress(Access(column), row), into);
}

// Appends the value, then points the slot at it; the bytes of the slot's earlier value stay in the
// file. With heap_end_ at 620 and a 30-byte value, the slot gets 620 and heap_end_ becomes 650.
void FastDBStreamWriter::SetHeap(std::string_view column, int64_t row, const tavimo::nrbf::Value& value) {
    ColumnAccess& access = Access(column);
    SlotOffset(access, row); // fails before anything is appended
    const std::string bytes = tavimo::nrbf::WriteGraph(value);
    const auto address = static_cast<int64_t>(heap_end_);
    heap_stream_->Seek(heap_end_);
    heap_stream_->Write(bytes.data(), bytes.size());
    heap_end_ += bytes.size();
    WriteSlot(access, row, address);
}

// Both rows are read before either is written, so a row outside the store throws with nothing
// changed. FLOAT slots travel as int32_t bits, and HEAP slots swap addresses, not values.
void FastDBStreamWriter::Swap(std::string_view name, int64_t row_a, int64_t row_b) {
    ColumnAccess& column = Access(name);
    if (column.width == 4) {
        const auto a = ReadSlot<int32_t>(column, row_a);
        const auto b = ReadSlot<int32_t>(column, row_b);
        WriteSlot(column, row_b, a);
        WriteSlot(column, row_a, b);
    } else {
        const auto a = ReadSlot<int64_t>(column, row_a);
        const auto b = ReadSlot<int64_t>(column, row_b);
        WriteSlot(column, row_b, a);
        WriteSlot(column, row_a, b);
    }
}

void FastDBStreamWriter::FinishInitialization() {
    for (const auto& file : column_files_)
        file->Flush(true);
    heap_stream_->Flush(true);
    FastDBMetaData complete = meta_;
    complete.initialized = true;
    const std::string block = tavimo::nrbf::WriteGraph(MetaDataToGraph(complete));
    const std::string before = tavimo::nrbf::WriteGraph(MetaDataToGraph(meta_));
    // The block is rewritten in place, and a longer one would run into the first column's area
    // right after it.
    if (block.size() != before.size()) throw std::logic_error("FastDB metadata changed length");
    const uint64_t end = heap_stream_->Length();
    heap_stream_->Seek(0);
    heap_stream_->Write(block.data(), block.size());
    heap_stream_->Flush(true);
    heap_stream_->Seek(end);
    // interrupted_ is left alone, so Interrupted still tells the state found at opening.
    meta_ = complete;
    ready_ = true;
}

void FastDBStreamWriter::Flush() {
    for (const auto& file : column_files_)
        file->Flush();
    if (heap_stream_) heap_stream_->Flush();
}

// May be called again: the second call finds no heap_stream_ and skips the flush. If Flush throws,
// nothing has been released yet.
void FastDBStreamWriter::Dispose() {
    if (heap_stream_) Flush();
    columns_.Clear();
    // ColumnAccess holds raw pointers to the handles in column_files_, so it goes before them.
    column_access_.reset();
    column_count_ = 0;
    column_files_.clear();
    heap_stream_.reset();
    heap_read_.reset();
}

} // namespace MERAK::LQ::Content
