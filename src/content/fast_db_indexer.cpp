/*
 * Looks up rows by text in one heap column and checks that the column is in the order the lookup
 * relies on. Both go through CultureCompare, so a column sorted by byte value can fail the check
 * and make lookups miss. The store is held by reference and must outlive the indexer.
 */
#include "content/fast_db_indexer.h"

#include <cmath>
#include <stdexcept>

#include "engine/collation.h"

namespace MERAK::LQ::Content {

FastDBIndexer::FastDBIndexer(FastDB& store, std::string key_column)
    : store_(store), column_{std::move(key_column), FastDBDataType::HEAP} {}

int64_t FastDBIndexer::GetIndex(std::string_view key) {
    int64_t lo = 0;
    int64_t hi = store_.Count() - 1;
    if (hi < 0) return -1;
    // lo <= hi holds at the top of each pass, since both branches return before the range would
    // become empty. With 5 rows and a key past the last, mid goes 2, 3, 4 and then mid >= hi ends
    // the search.
    while (true) {
        const int64_t mid = (lo + hi) / 2;
        const std::optional<std::string> text = store_.GetString(column_.Name, mid);
        const int order = text ? tavimo::engine::CultureCompare(key, *text) : 1;
        if (order == 0) return mid;
        if (order > 0) {
            if (mid >= hi) return -1;
            lo = mid + 1;
        } else {
            if (lo >= mid) return -1;
            hi = mid - 1;
        }
    }
}

bool FastDBIndexer::CheckSorted(FastDBReporter& reporter) {
    const int64_t count = store_.Count();
    if (count <= 1) return true;
    auto text = [this](int64_t row) {
        std::optional<std::string> value = store_.GetString(column_.Name, row);
        if (!value) throw std::runtime_error("FastDB key row " + std::to_string(row) + " holds no text");
        return *value;
    };
    int64_t next_mark = 0;
    std::string current = text(0);
    for (int64_t i = 0; i + 1 < count; ++i) {
        std::string following = text(i + 1);
        // Equal neighbours pass; GetIndex then returns whichever of them it probes first.
        if (tavimo::engine::CultureCompare(current, following) > 0) {
            reporter.Report("out_of_order", current + " " + following);
            return false;
        }
        // True at i = 0, 101, 202 and so on; with 1000 rows the second report is 102 / 1001, or
        // 10%.
        if (i + 1 > next_mark) {
            // Rounded to the nearest integer, halves to even.
            const double percent =
                std::nearbyint(static_cast<double>(i + 1) / static_cast<double>(count + 1) * 100.0);
            reporter.Report("bg_status", "CHECKING " + std::to_string(static_cast<int64_t>(percent)) + "%");
            next_mark = i + 101;
        }
        current = std::move(following);
    }
    return true;
}

} // namespace MERAK::LQ::Content
