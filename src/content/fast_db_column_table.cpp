/*
 * Builds the column entries from a store's metadata and does the full name search that the inline
 * lookups fall back on. A successful search also moves the two positions those lookups try first.
 * A bad name, row or handle ends in std::out_of_range.
 */
#include "content/fast_db_column_table.h"

#include <stdexcept>
#include <string>
#include <unordered_set>

namespace MERAK::LQ::Content {

bool FastDBColumnTable::Assign(const FastDBMetaData& meta) {
    Clear();
    // The views point into meta, which outlives the set.
    std::unordered_set<std::string_view> names;
    entries_.reserve(meta.columns.size());
    for (size_t i = 0; i < meta.columns.size(); ++i) {
        const FastDBColumn& column = meta.columns[i];
        if (!names.insert(column.Name).second) {
            Clear();
            return false;
        }
        entries_.push_back({column, meta.offsets[i], column.DataSize()});
    }
    return true;
}

void FastDBColumnTable::Clear() {
    entries_.clear();
    last_ = next_ = 0;
}

const FastDBColumnTable::Entry* FastDBColumnTable::Search(std::string_view name) const {
    for (size_t at = 0; at < entries_.size(); ++at) {
        // A hit on the last of three columns sets last_ to 2 and wraps next_ to 0; a miss changes
        // neither.
        if (SameName(entries_[at].column.Name, name)) return Found(at);
    }
    return nullptr;
}

void FastDBColumnTable::ThrowNoColumn(std::string_view name) {
    throw std::out_of_range("FastDB has no column " + std::string(name));
}

void FastDBColumnTable::ThrowNoRow(int64_t row, int64_t count) {
    throw std::out_of_range("FastDB row " + std::to_string(row) + " outside 0.." + std::to_string(count - 1));
}

void FastDBColumnTable::ThrowNoHandle(FastDBColumnHandle handle) {
    throw std::out_of_range("FastDB has no column at position " + std::to_string(handle.index));
}

} // namespace MERAK::LQ::Content
