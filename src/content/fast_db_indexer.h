#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "content/fast_db.h"

namespace MERAK::LQ::Content {

// Where the indexer reports progress ("bg_status") and diagnostics ("out_of_order"); the phrase
// scorer supplies its variable queue. Called on the thread that runs the indexer.
class FastDBReporter {
public:
    virtual ~FastDBReporter() = default;
    virtual void Report(std::string_view key, std::string_view value) = 0;
};

// Finds a row by its text key with a binary search over a key column sorted in the app's
// culture-aware order.
class FastDBIndexer {
public:
    FastDBIndexer(FastDB& store, std::string key_column);

    // The row holding `key`, or -1. A row holding no text sorts before every key.
    int64_t GetIndex(std::string_view key);
    bool Exists(std::string_view key) { return GetIndex(key) != -1; }
    // Whether the key column is in order; reports the first pair out of order and progress.
    // Throws std::runtime_error when a row holds no text.
    bool CheckSorted(FastDBReporter& reporter);

private:
    FastDB& store_;
    FastDB::Column column_;
};

} // namespace MERAK::LQ::Content
