#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// A column resolved once by name: its position in file order, the same in both back ends of a
// store. A scan resolves its columns before its loop and reads every slot through the handles.
struct FastDBColumnHandle {
    size_t index = SIZE_MAX;
};

// The columns of an open store by name, each with the file offset of its first slot: the offset
// map and column map of a back end in one. Every slot access looks its column up, and a scan
// touches a store's handful of columns in a fixed cycle, so a lookup tries the column after the
// one found last, then that one again, before it searches; comparing a name or two costs less
// than hashing the name on every access.
class FastDBColumnTable {
public:
    struct Entry {
        FastDBColumn column;
        int64_t offset = 0; // the slot of row 0
        int64_t width = 0;  // DataSize of the column's type
    };

    // Builds the table from a store's metadata (one offset per column). False, with the table
    // left empty, when two columns share a name.
    bool Assign(const FastDBMetaData& meta);
    void Clear();

    // The column of that name, or nullptr. Inline: it runs on every slot access.
    const Entry* Find(std::string_view name) const {
        if (next_ < entries_.size() && SameName(entries_[next_].column.Name, name)) return Found(next_);
        if (last_ < entries_.size() && SameName(entries_[last_].column.Name, name)) return &entries_[last_];
        return Search(name);
    }
    // The column of that name; throws std::out_of_range when there is none.
    const Entry& Get(std::string_view name) const {
        const Entry* entry = Find(name);
        if (entry == nullptr) ThrowNoColumn(name);
        return *entry;
    }
    // The column a handle names; throws std::out_of_range for one this table has no column for.
    const Entry& At(FastDBColumnHandle handle) const {
        if (handle.index >= entries_.size()) ThrowNoHandle(handle);
        return entries_[handle.index];
    }
    FastDBColumnHandle Handle(std::string_view name) const { return {IndexOf(Get(name))}; }
    // The file offset of the row's slot in the column; throws std::out_of_range for a row outside
    // 0..count-1.
    static int64_t SlotOffset(const Entry& entry, int64_t row, int64_t count) {
        if (row < 0 || row >= count) ThrowNoRow(row, count);
        return entry.offset + row * entry.width;
    }
    // Its position in file order, for state kept per column.
    size_t IndexOf(const Entry& entry) const { return static_cast<size_t>(&entry - entries_.data()); }
    const std::vector<Entry>& entries() const { return entries_; }

    // The errors of At and SlotOffset, for back ends that check rows and handles themselves. Out
    // of line, so that the slot accesses that call them stay small.
    [[noreturn]] static void ThrowNoRow(int64_t row, int64_t count);
    [[noreturn]] static void ThrowNoHandle(FastDBColumnHandle handle);

private:
    // Column names are short: comparing them a word at a time in place beats a call to memcmp.
    // Names of 4 bytes or more compare as overlapping words, the first and the last of the name.
    static bool SameName(std::string_view a, std::string_view b) {
        const size_t size = a.size();
        if (size != b.size()) return false;
        if (size < 4) {
            for (size_t i = 0; i < size; ++i) {
                if (a[i] != b[i]) return false;
            }
            return true;
        }
        size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            if (Word<uint64_t>(a, at) != Word<uint64_t>(b, at)) return false;
        }
        if (size >= 8) return Word<uint64_t>(a, size - 8) == Word<uint64_t>(b, size - 8);
        return Word<uint32_t>(a, 0) == Word<uint32_t>(b, 0) &&
               Word<uint32_t>(a, size - 4) == Word<uint32_t>(b, size - 4);
    }
    template <typename T> static T Word(std::string_view text, size_t at) {
        T word;
        std::memcpy(&word, text.data() + at, sizeof word);
        return word;
    }
    const Entry* Found(size_t at) const {
        last_ = at;
        next_ = at + 1 == entries_.size() ? 0 : at + 1;
        return &entries_[at];
    }
    const Entry* Search(std::string_view name) const;
    // Out of line, so that the lookups that call it stay small.
    [[noreturn]] static void ThrowNoColumn(std::string_view name);

    std::vector<Entry> entries_;
    mutable size_t last_ = 0; // the column found last
    mutable size_t next_ = 0; // the one after it in file order
};

} // namespace MERAK::LQ::Content
