#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "content/fast_db_types.h"

namespace MERAK::LQ::Content {

// The columns of an open store by name, each with the file offset of its first slot: the offset
// map and column map of a back end in one. Every slot access looks its column up, and a scan
// touches a store's handful of columns in a fixed cycle, so a lookup starts at the column after
// the one found last and compares names; that finds the column at the first try in a scan and
// costs less than hashing the name on every access.
class FastDBColumnTable {
public:
    struct Entry {
        FastDBColumn column;
        int64_t offset = 0;  // the slot of row 0
        int64_t width = 0;   // DataSize of the column's type
    };

    // Builds the table from a store's metadata (one offset per column). False, with the table
    // left empty, when two columns share a name.
    bool Assign(const FastDBMetaData& meta);
    void Clear();

    // The column of that name, or nullptr.
    const Entry* Find(std::string_view name) const;
    // Its position in file order, for state kept per column.
    size_t IndexOf(const Entry& entry) const { return static_cast<size_t>(&entry - entries_.data()); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    mutable size_t next_ = 0;
};

}  // namespace MERAK::LQ::Content
