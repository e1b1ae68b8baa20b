/*
 * Reads and writes a finished column store through a memory mapping of the whole file. The
 * constructor maps the file, reads its metadata and checks that the columns' slots lie inside it;
 * ready_ turns true only when all of that succeeds, and otherwise problem_ holds the reason. From
 * then on a call turns column and row into a byte offset and loads or stores there. For texts and
 * lists the slot holds a heap address, which is checked before it is followed.
 */
#include "content/fast_db_accessor.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nrbf/format_error.h"
#include "nrbf/graph_reader.h"

namespace MERAK::LQ::Content {

FastDBAccessor::FastDBAccessor(const std::filesystem::path& filename, bool writable) : writable_(writable) {
    const int fd = ::open(filename.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        problem_ = std::string("cannot be opened: ") + std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        problem_ = "is empty";
        ::close(fd);
        return;
    }
    length_ = static_cast<size_t>(info.st_size);
    // The mapping outlives the descriptor, which is why fd can be closed at once. MAP_SHARED
    // carries stores through to the file.
    void* mapped = ::mmap(nullptr, length_, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        problem_ = std::string("cannot be mapped: ") + std::strerror(errno);
        length_ = 0;
        return;
    }
    mapping_ = static_cast<uint8_t*>(mapped);
    try {
        meta_ = MetaDataFromGraph(tavimo::nrbf::ReadGraph(std::span<const uint8_t>(mapping_, length_)));
    } catch (const std::exception& failure) {
        problem_ = std::string("has no readable metadata: ") + failure.what();
        meta_ = {};
        return;
    }
    if (!meta_.initialized) {
        problem_ = "was never completed (its filling was interrupted)";
        return;
    }
    const std::string cut = "ends before its rows do: " + std::to_string(length_) +
                            " bytes hold fewer than its " + std::to_string(meta_.count) + " rows";
    // Also turns away a negative count, which becomes a huge unsigned number. With count no larger
    // than the file, multiplying it by a slot's few bytes below cannot overflow.
    if (static_cast<uint64_t>(meta_.count) > length_) {
        problem_ = cut;
        return;
    }
    for (size_t i = 0; i < meta_.columns.size(); ++i) {
        const int64_t offset = meta_.offsets[i];
        // Compared with the space left after offset, so that no sum can overflow. In a 1000-byte
        // file, 100 rows of 4 bytes need 400: at offset 600 exactly 400 remain and the column
        // passes, at 700 only 300 remain and it is refused.
        const int64_t size = meta_.count * meta_.columns[i].DataSize();
        // Every slot must lie inside the mapping, or slot arithmetic would leave it.
        if (offset < 0 || static_cast<uint64_t>(offset) > length_ ||
            static_cast<uint64_t>(size) > length_ - offset) {
            problem_ = cut;
            return;
        }
    }
    if (!columns_.Assign(meta_)) {
        problem_ = "has two columns of one name";
        return;
    }
    total_columns_ = static_cast<int64_t>(meta_.columns.size());
    count_ = meta_.count;
    ready_ = true;
}

FastDBAccessor::~FastDBAccessor() {
    Dispose();
}

bool FastDBAccessor::HasColumn(std::string_view name) const {
    return columns_.Find(name) != nullptr;
}

FastDBDataType FastDBAccessor::ColumnType(std::string_view name) const {
    return columns_.Get(name).column.DataType;
}

void FastDBAccessor::ThrowOutsideFile() {
    throw std::out_of_range("FastDB slot outside the file");
}

// Writing to a read-only mapping would crash the process, hence the first check. memcpy allows any
// alignment of offset. In a 1000-byte file an 8-byte value fits at 992, while 993 throws.
template <typename T> void FastDBAccessor::Store(int64_t offset, T value) {
    if (!writable_) throw std::logic_error("FastDB was opened read-only");
    if (static_cast<uint64_t>(offset) + sizeof(T) > length_) ThrowOutsideFile();
    std::memcpy(mapping_ + offset, &value, sizeof(T));
}

void FastDBAccessor::Set(std::string_view column, int64_t row, int32_t value) {
    Store(GetOffset(column, row), value);
}
void FastDBAccessor::Set(std::string_view column, int64_t row, int64_t value) {
    Store(GetOffset(column, row), value);
}
void FastDBAccessor::Set(std::string_view column, int64_t row, float value) {
    Store(GetOffset(column, row), value);
}
void FastDBAccessor::Set(FastDBColumnHandle column, int64_t row, int32_t value) {
    Store(GetOffset(column, row), value);
}
void FastDBAccessor::Set(FastDBColumnHandle column, int64_t row, int64_t value) {
    Store(GetOffset(column, row), value);
}
void FastDBAccessor::Set(FastDBColumnHandle column, int64_t row, float value) {
    Store(GetOffset(column, row), value);
}

// Address 0 passes: it is the start of the file, so a slot holding 0 yields the metadata record.
// An address equal to length_ is refused, as no byte is left there.
int64_t FastDBAccessor::HeapAddress(int64_t slot) const {
    const auto address = Load<int64_t>(slot);
    if (address < 0 || static_cast<uint64_t>(address) >= length_) {
        throw tavimo::nrbf::FormatError("heap address " + std::to_string(address) + " lies outside the file");
    }
    return address;
}

// The requested size is ignored, since the mapping already reaches to the end of the file. address
// must not exceed length_, or the subtraction would wrap.
std::span<const uint8_t> FastDBAccessor::HeapWindow(int64_t address, size_t) {
    return {mapping_ + address, length_ - static_cast<size_t>(address)};
}

// The slot stores no length, so the reader gets the rest of the file and finds the value's end
// itself.
tavimo::nrbf::Value FastDBAccessor::ValueAt(int64_t address) const {
    return tavimo::nrbf::ReadGraph(
        std::span<const uint8_t>(mapping_ + address, length_ - static_cast<size_t>(address)));
}

tavimo::nrbf::Value FastDBAccessor::HeapValue(int64_t address) {
    return ValueAt(address);
}

tavimo::nrbf::Value FastDBAccessor::GetHeap(std::string_view column, int64_t row) const {
    return ValueAt(HeapAddress(GetOffset(column, row)));
}

std::optional<std::string> FastDBAccessor::GetString(std::string_view column, int64_t row) {
    return heap_texts_.Text(*this, HeapAddress(GetOffset(column, row)));
}

bool FastDBAccessor::GetStrings(std::string_view column, int64_t row, std::vector<std::string>& into) {
    return heap_texts_.Texts(*this, HeapAddress(GetOffset(column, row)), into);
}

bool FastDBAccessor::GetStrings(FastDBColumnHandle column, int64_t row, std::vector<std::string>& into) {
    return heap_texts_.Texts(*this, HeapAddress(GetOffset(column, row)), into);
}

std::optional<std::span<const std::string_view>> FastDBAccessor::GetTextViews(FastDBColumnHandle column,
                                                                              int64_t row) {
    return heap_texts_.TextViews(*this, HeapAddress(GetOffset(column, row)));
}

// Both offsets are resolved before the first store, so a bad row throws with nothing changed.
// Slots are exchanged as raw bits: floats move as int32_t, and heap columns trade addresses while
// their texts stay where they are.
void FastDBAccessor::Swap(std::string_view column, int64_t row_a, int64_t row_b) {
    const int64_t a = GetOffset(column, row_a);
    const int64_t b = GetOffset(column, row_b);
    if (columns_.Get(column).width == 4) {
        const auto va = Load<int32_t>(a), vb = Load<int32_t>(b);
        Store(b, va);
        Store(a, vb);
    } else {
        const auto va = Load<int64_t>(a), vb = Load<int64_t>(b);
        Store(b, va);
        Store(a, vb);
    }
}

void FastDBAccessor::Flush() {
    // Asks for the write-back without waiting for it.
    if (mapping_ != nullptr) ::msync(mapping_, length_, MS_ASYNC);
}

// The destructor calls this again after an explicit Dispose; the null mapping_ keeps the memory
// from being unmapped twice.
void FastDBAccessor::Dispose() {
    if (mapping_ != nullptr) {
        ::munmap(mapping_, length_);
        mapping_ = nullptr;
    }
    columns_.Clear();
    ready_ = false;
}

} // namespace MERAK::LQ::Content
