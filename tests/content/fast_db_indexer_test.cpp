/*
 * Checks the lookup of rows by key in a text column, and the check that such a column is in order.
 * StoreOf writes the keys into a finished store, one per row, and a FastDBIndexer is then put on
 * its "key" column. The index relies on rows sorted by engine::CultureLess, which CheckSorted
 * verifies while it sends progress and the first wrong pair to a reporter.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "content/fast_db_indexer.h"
#include "engine/collation.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content {
namespace {

// Keeps its own copies of the reported texts, since a string_view need not stay valid after Report
// returns.
struct Recorder : FastDBReporter {
    std::vector<std::pair<std::string, std::string>> reports;
    void Report(std::string_view key, std::string_view value) override { reports.emplace_back(key, value); }
};

// The keys are written before FinishInitialization, while the store still takes heap values. Rows
// keep the order of the given keys, so a test decides whether the column is sorted.
std::unique_ptr<FastDB> StoreOf(const std::filesystem::path& path, const std::vector<std::string>& keys) {
    auto db = std::make_unique<FastDB>(path, std::vector<FastDB::Column>{{"key", FastDBDataType::HEAP}},
                                       static_cast<int64_t>(keys.size()), "v");
    for (size_t row = 0; row < keys.size(); ++row)
        db->Set("key", static_cast<int64_t>(row), keys[row]);
    db->FinishInitialization();
    db->SwitchToStreamAccess();
    return db;
}

TEST(FastDBIndexer, FindsEveryKeyOfASortedColumn) {
    tavimo::test::TempFolder folder;
    std::vector<std::string> keys{"zebra", "Apple", "apple", "banana", "Éclair", "eclair", "cherry", "d"};
    // Byte order would not do here: "Éclair" starts with a byte above all ASCII letters and would
    // land after "zebra".
    std::sort(keys.begin(), keys.end(), tavimo::engine::CultureLess);
    auto db = StoreOf(folder / "k", keys);
    FastDBIndexer indexer(*db, "key");
    for (size_t row = 0; row < keys.size(); ++row)
        EXPECT_EQ(indexer.GetIndex(keys[row]), static_cast<int64_t>(row)) << keys[row];
    // These fall before the first key, between two keys and after the last one; "APPLE" differs
    // from keys that are present only in case, which must not count as a match.
    for (const char* missing : {"", "aardvark", "bananas", "zzz", "APPLE"})
        EXPECT_FALSE(indexer.Exists(missing)) << missing;
    Recorder recorder;
    EXPECT_TRUE(indexer.CheckSorted(recorder));
}

TEST(FastDBIndexer, ReportsTheFirstPairOutOfOrder) {
    tavimo::test::TempFolder folder;
    auto db = StoreOf(folder / "k", {"a", "c", "b"});
    Recorder recorder;
    EXPECT_FALSE(FastDBIndexer(*db, "key").CheckSorted(recorder));
    ASSERT_FALSE(recorder.reports.empty());
    // Only the last report is compared, because a progress report for the first pair comes before
    // it. The pair "a c" is in order, so "c b" is the first wrong one.
    EXPECT_EQ(recorder.reports.back(), (std::pair<std::string, std::string>{"out_of_order", "c b"}));
}

TEST(FastDBIndexer, ReportsProgressForTheFirstPairThenEvery101Rows) {
    tavimo::test::TempFolder folder;
    std::vector<std::string> keys;
    for (int i = 0; i < 250; ++i) {
        std::string key = std::to_string(i); // "k" and three digits
        // Padding makes the order of the texts that of the numbers: 7 becomes "k007" and 10
        // "k010", while "k10" would sort before "k7". No number has more than three digits, so the
        // count of zeros cannot wrap around.
        key.insert(0, 3 - key.size(), '0');
        keys.push_back("k" + key);
    }
    auto db = StoreOf(folder / "k", keys);
    Recorder recorder;
    EXPECT_TRUE(FastDBIndexer(*db, "key").CheckSorted(recorder));
    using Report = std::pair<std::string, std::string>;
    // In 250 rows, steps of 101 are about 40 percent each. A fourth report would be due some 303
    // rows in, past the end.
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{"bg_status", "CHECKING 0%"},
                                                     {"bg_status", "CHECKING 41%"},
                                                     {"bg_status", "CHECKING 81%"}}));
}

TEST(FastDBIndexer, EmptyStoreHasNoKeysAndIsSorted) {
    tavimo::test::TempFolder folder;
    auto db = StoreOf(folder / "k", {});
    FastDBIndexer indexer(*db, "key");
    EXPECT_EQ(indexer.GetIndex("a"), -1);
    Recorder recorder;
    EXPECT_TRUE(indexer.CheckSorted(recorder));
    EXPECT_TRUE(recorder.reports.empty());
}

} // namespace
} // namespace MERAK::LQ::Content
