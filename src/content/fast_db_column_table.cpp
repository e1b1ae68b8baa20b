#include "content/fast_db_column_table.h"

#include <string>
#include <unordered_set>

namespace MERAK::LQ::Content {

bool FastDBColumnTable::Assign(const FastDBMetaData& meta) {
    Clear();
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
    next_ = 0;
}

const FastDBColumnTable::Entry* FastDBColumnTable::Find(std::string_view name) const {
    const size_t count = entries_.size();
    size_t at = next_;
    for (size_t tried = 0; tried < count; ++tried) {
        if (at >= count) at = 0;
        const Entry& entry = entries_[at];
        ++at;
        if (entry.column.Name == name) {
            next_ = at;
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace MERAK::LQ::Content
