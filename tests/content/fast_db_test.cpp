/*
 * Checks the FastDB file store: a metadata block, then fixed-width slots column by column, then
 * heap records that the heap slots point to. A new store starts in INITIALIZE and is filled;
 * FinishInitialization takes it to STREAM, from where it can switch to RANDOM_ACCESS and back,
 * until Dispose ends it. Fill and ExpectFilled share the same formulas for each row, so the values
 * can be checked after any switch or reopening. Many tests run the same checks in both back ends,
 * which must give the same answers.
 */
#include <set>

#include <gtest/gtest.h>

#include "content/fast_db.h"
#include "nrbf/collections.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "support/test_folders.h"

namespace MERAK::LQ::Content {
namespace {

using State = FastDB::State;
using tavimo::test::TempFolder;

// Has each of the four data types and a second heap column for lists. The slots take 8, 4, 4, 8
// and 8 bytes, so a row needs 32.
const std::vector<FastDB::Column> kColumns{{"key", FastDBDataType::HEAP},
                                           {"uses", FastDBDataType::INT},
                                           {"score", FastDBDataType::FLOAT},
                                           {"stamp", FastDBDataType::LONG},
                                           {"words", FastDBDataType::HEAP}};

// Measures the block with zero offsets and the initialized flag off. That is good for a finished
// store too, because the length does not change with those values, as the last test checks. The
// version has to be "v1", as in the stores measured with it.
int64_t MetaLength(int64_t count) {
    FastDBMetaData meta{kColumns, std::vector<int64_t>(kColumns.size(), 0), count, false, "v1"};
    return static_cast<int64_t>(tavimo::nrbf::WriteGraph(MetaDataToGraph(meta)).size());
}

// The prefix with the number after it. Appended, as g++ 12 reports a false overlap in
// "literal" + std::to_string(...) here.
std::string Numbered(const char* prefix, int64_t number) {
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

// For row 2 this writes "K2", 6, 2.25, 2 << 40 and the list "w2", "x". The stamps need more than
// 32 bits from row 1 on, and the quarters are exact in a float, so the scores can be compared with
// ==. It writes heap values, so the store must not be finished yet.
void Fill(FastDB& db) {
    for (int64_t row = 0; row < db.Count(); ++row) {
        db.Set("key", row, Numbered("K", row));
        db.Set("uses", row, static_cast<int32_t>(row * 3));
        db.Set("score", row, row + 0.25f);
        db.Set("stamp", row, int64_t{row} << 40);
        db.SetHeap("words", row, HeapStringList({Numbered("w", row), "x"}));
    }
}

// Reads through the public getters only and changes nothing, so it can be called again after each
// switch of the back end.
void ExpectFilled(FastDB& db) {
    for (int64_t row = 0; row < db.Count(); ++row) {
        EXPECT_EQ(db.GetString("key", row), Numbered("K", row));
        EXPECT_EQ(db.GetInt("uses", row), row * 3);
        EXPECT_EQ(db.GetFloat("score", row), row + 0.25f);
        EXPECT_EQ(db.GetLong("stamp", row), int64_t{row} << 40);
        EXPECT_EQ(db.GetStrings("words", row), (std::vector<std::string>{Numbered("w", row), "x"}));
    }
}

TEST(FastDB, NewStoreIsFilledFinishedAndReopenedComplete) {
    TempFolder folder;
    const auto path = folder / "history";
    {
        // Seven rows of 32 bytes make 224 bytes of slots after the metadata block.
        FastDB db(path, kColumns, 7, "v1");
        EXPECT_EQ(db.state(), State::INITIALIZE);
        // A new file is the metadata block and zeroed slots, nothing more.
        EXPECT_EQ(std::filesystem::file_size(path),
                  static_cast<uintmax_t>(MetaLength(7) + 7 * (8 + 4 + 4 + 8 + 8)));
        EXPECT_EQ(db.GetInt("uses", 6), 0);
        Fill(db);
        db.FinishInitialization();
        EXPECT_EQ(db.state(), State::STREAM);
        ExpectFilled(db);
        db.Dispose();
        EXPECT_EQ(db.state(), State::DISPOSED);
        // After Dispose a read is refused with an exception and not answered from closed files;
        // the destructor then runs on a store that is already disposed.
        EXPECT_THROW(db.GetInt("uses", 0), std::logic_error);
    }
    FastDB db(path, {{"other", FastDBDataType::INT}}, 99, "v2");
    EXPECT_EQ(db.state(), State::STREAM); // the file's own metadata rules
    EXPECT_EQ(db.Count(), 7);
    EXPECT_EQ(db.Version(), "v1");
    EXPECT_EQ(db.Columns(), kColumns);
    ExpectFilled(db);
    db.SwitchToRandomAccess();
    EXPECT_EQ(db.state(), State::RANDOM_ACCESS);
    ExpectFilled(db);
    // Numbers can still be changed once the store is finished. Reading the new score after the
    // switch shows that what was written through the mapping is seen by the stream.
    db.Set("score", 3, 9.5f);
    db.SwitchToStreamAccess();
    EXPECT_EQ(db.GetFloat("score", 3), 9.5f);
}

TEST(FastDB, IncompleteOrForeignFilesAreReplacedByAnEmptyStore) {
    TempFolder folder;
    const auto path = folder / "history";
    {
        // Filling was interrupted: everything written, but never declared complete.
        FastDB db(path, kColumns, 3, "v1");
        Fill(db);
        // Flush puts the values on disk but leaves the store marked as not initialized, and that
        // mark alone makes the next opening start anew.
        db.Flush();
    }
    // The interrupted file holds nothing yet and is simply made anew; damaged or foreign ones are kept.
    std::multiset<std::string> kept;
    // The first round writes no damage, so it opens the interrupted file from above and nothing is
    // set aside. The later rounds overwrite the store left by the round before, and each adds its
    // bytes to those kept.
    for (const std::string& damage :
         {std::string(), std::string("not a store"), std::string("\0\1\0\0\0", 5)}) {
        if (!damage.empty()) tavimo::test::WriteFile(path, damage);
        FastDB db(path, kColumns, 3, "v1");
        EXPECT_EQ(db.state(), State::INITIALIZE);
        EXPECT_EQ(db.GetInt("uses", 2), 0);
        EXPECT_EQ(db.GetString("key", 2), std::nullopt);
        if (!damage.empty()) kept.insert(damage);
        EXPECT_EQ(tavimo::test::SetAsideContents(path), kept);
    }
    // A complete file cut short (its slots would lie outside it) is not trusted either.
    {
        FastDB db(path, kColumns, 3, "v1");
        Fill(db);
        db.FinishInitialization();
    }
    // The metadata stays whole and says the store is complete, but only 10 of the 3 * 32 = 96
    // bytes of slots are left. The sizes have to be compared to notice this.
    std::filesystem::resize_file(path, MetaLength(3) + 10);
    // Read after the cut and before the store is opened again, since opening moves this file
    // aside.
    kept.insert(tavimo::test::ReadFile(path));
    FastDB db(path, kColumns, 3, "v1");
    EXPECT_EQ(db.state(), State::INITIALIZE);
    EXPECT_EQ(tavimo::test::SetAsideContents(path), kept);
}

TEST(FastDB, HeapSlotsNeverWrittenAndWrittenTwice) {
    TempFolder folder;
    FastDB db(folder / "h", kColumns, 2, "v1");
    // A slot never written points at the metadata record: no text, no list.
    EXPECT_EQ(db.GetString("key", 0), std::nullopt);
    EXPECT_EQ(db.GetStrings("words", 0), std::nullopt);
    // A zeroed heap slot is position 0, where the metadata record lies. GetHeap hands that record
    // out as it is, while the text and list getters above turn it into nullopt.
    EXPECT_EQ(MetaDataFromGraph(db.GetHeap("key", 0)).count, 2);

    db.Set("key", 1, "first");
    const auto after_first = std::filesystem::file_size(folder / "h");
    // The second text is written as a new record and the slot is pointed at it; the first record
    // is not reused.
    db.Set("key", 1, "second");
    // An array here, where Fill stores a list: GetStrings must read both forms.
    db.SetHeap("words", 1, HeapStringArray({"a", "b"}));
    // The file is read below through another handle, so what is still buffered has to be written
    // first.
    db.Flush();
    EXPECT_EQ(db.GetString("key", 1), "second");
    EXPECT_EQ(db.GetStrings("words", 1), (std::vector<std::string>{"a", "b"}));
    const std::string bytes = tavimo::test::ReadFile(folder / "h");
    EXPECT_NE(bytes.find("first"), std::string::npos); // the old copy stays as dead space
    EXPECT_GT(std::filesystem::file_size(folder / "h"), after_first);
}

TEST(FastDB, ListsOfEveryLengthAndFormReadTheSameInBothBackEnds) {
    namespace nrbf = tavimo::nrbf;
    auto words = [](size_t count) {
        std::vector<std::string> texts;
        for (size_t i = 0; i < count; ++i)
            texts.push_back(Numbered("word", static_cast<int64_t>(i)));
        return texts;
    };
    // A list of objects that happen to be texts is no form the fast decoder knows.
    const nrbf::TypeArgument object{nrbf::MemberType::AnyObject(), nrbf::MemberType::ObjectArray(),
                                    std::string("System.Object, ") + nrbf::kCoreLibrary};
    // Row n of the store holds lists[n]. The first three are written as plain string lists of
    // growing length, the fourth as a list of objects with the same kind of texts.
    const std::vector<std::vector<std::string>> lists{words(3), words(300), words(20000), {"x", "y"}};
    TempFolder folder;
    FastDB db(folder / "l", {{"words", FastDBDataType::HEAP}}, 5, "v1");
    for (size_t row = 0; row < 3; ++row)
        db.SetHeap("words", static_cast<int64_t>(row), HeapStringList(lists[row]));
    db.SetHeap("words", 3, nrbf::MakeList(object, {std::string("x"), std::string("y")}));
    // Row 4 holds a text and no list. It has no entry in lists, so the loop over the rows leaves
    // it out and it is checked separately.
    db.Set("words", 4, "a text");
    db.FinishInitialization();
    // Starts with something in it, to show that GetStrings replaces the contents and does not
    // append to them.
    std::vector<std::string> into{"left over"};
    const FastDB::ColumnHandle handle = db.Handle("words");
    for (bool mapped : {false, true}) {
        if (mapped) db.SwitchToRandomAccess();
        for (size_t row = 0; row < lists.size(); ++row) {
            EXPECT_TRUE(db.GetStrings("words", static_cast<int64_t>(row), into))
                << row << " mapped " << mapped;
            EXPECT_EQ(into, lists[row]) << row << " mapped " << mapped;
            // The kinds are not converted: a list asked for as a text gives nullopt, just as the
            // text in row 4 gives no list and no views.
            EXPECT_EQ(db.GetString("words", static_cast<int64_t>(row)), std::nullopt);
            const auto views = db.GetTextViews(handle, static_cast<int64_t>(row));
            ASSERT_TRUE(views) << row << " mapped " << mapped;
            EXPECT_EQ(std::vector<std::string>(views->begin(), views->end()), lists[row]);
        }
        EXPECT_FALSE(db.GetStrings("words", 4, into));
        // A failed read empties the vector too, so the words of the row before cannot be taken for
        // an answer.
        EXPECT_TRUE(into.empty());
        EXPECT_EQ(db.GetTextViews(handle, 4), std::nullopt);
        EXPECT_EQ(db.GetString("words", 4), "a text");
    }
}

TEST(FastDB, HandlesReachTheSameSlotsAsNamesInBothBackEnds) {
    TempFolder folder;
    FastDB db(folder / "k", kColumns, 3, "v1");
    // Taken while the store is still being filled. The same handles are used after
    // FinishInitialization and after the switch, so neither may make them invalid.
    const FastDB::ColumnHandle uses = db.Handle("uses"), score = db.Handle("score");
    const FastDB::ColumnHandle stamp = db.Handle("stamp"), words = db.Handle("words");
    Fill(db);
    db.FinishInitialization();
    std::vector<std::string> into;
    for (bool mapped : {false, true}) {
        if (mapped) db.SwitchToRandomAccess();
        EXPECT_EQ(db.Handle("stamp").index, stamp.index);
        for (int64_t row = 0; row < db.Count(); ++row) {
            EXPECT_EQ(db.GetInt(uses, row), db.GetInt("uses", row));
            EXPECT_EQ(db.GetFloat(score, row), db.GetFloat("score", row));
            EXPECT_EQ(db.GetLong(stamp, row), db.GetLong("stamp", row));
            EXPECT_TRUE(db.GetStrings(words, row, into));
            EXPECT_EQ(into, db.GetStrings("words", row));
        }
        // The two rounds write different values, so the second cannot pass on what the first left
        // behind. The casts on the integers choose the Set for the column's type.
        db.Set(uses, 1, int32_t{mapped ? 70 : 40});
        db.Set(score, 2, mapped ? 7.5f : 4.5f);
        db.Set(stamp, 0, int64_t{mapped ? 71 : 41});
        EXPECT_EQ(db.GetInt("uses", 1), mapped ? 70 : 40);
        EXPECT_EQ(db.GetFloat("score", 2), mapped ? 7.5f : 4.5f);
        EXPECT_EQ(db.GetLong("stamp", 0), mapped ? 71 : 41);
        // Rows outside the store and handles of no column are refused as by name.
        EXPECT_THROW(db.GetInt(uses, 3), std::out_of_range);
        // The index equals the number of columns, so it is the first one past the end; a handle
        // that was never set, below, is refused in the same way.
        EXPECT_THROW(db.GetInt(FastDB::ColumnHandle{kColumns.size()}, 0), std::out_of_range);
        EXPECT_THROW(db.GetTextViews(FastDB::ColumnHandle{}, 0), std::out_of_range);
    }
    EXPECT_THROW(db.Handle("missing"), std::out_of_range);
}

TEST(FastDB, ScansReadAndWriteSlotsAcrossTheStreamBuffers) {
    // Columns longer than a column's buffer, read and rewritten in orders that keep moving it.
    const std::vector<FastDB::Column> columns{
        {"n", FastDBDataType::INT}, {"wide", FastDBDataType::LONG}, {"f", FastDBDataType::FLOAT}};
    // At this count the columns take 80,000, 160,000 and 80,000 bytes.
    constexpr int64_t kRows = 20000;
    TempFolder folder;
    FastDB db(folder / "big", columns, kRows, "v1");
    const FastDB::ColumnHandle n = db.Handle("n"), wide = db.Handle("wide"), f = db.Handle("f");
    // Holds what column "n" should contain, and is changed together with each write to that
    // column. The other two columns keep their formulas and need no copy.
    std::vector<int32_t> model(kRows);
    for (int64_t row = 0; row < kRows; ++row) {
        model[row] = static_cast<int32_t>(row);
        db.Set(n, row, model[row]);
        db.Set(wide, row, row << 33);
        db.Set(f, row, row * 0.5f);
    }
    db.FinishInitialization();
    for (int64_t row = 0; row < kRows; ++row) {
        ASSERT_EQ(db.GetInt(n, row), model[row]) << row;
        ASSERT_EQ(db.GetLong(wide, row), row << 33) << row;
        // Writes the row that was just read while the scan goes forward, so reads and writes share
        // one buffer. Row 14 becomes -14, row 15 stays 15.
        if (row % 7 == 0) db.Set(n, row, model[row] = static_cast<int32_t>(-row));
    }
    // Writes far from the row just read move the buffer away from it and back.
    for (int64_t i = 0; i < kRows; ++i) {
        // 7919 and 20000 have no common factor, so the steps reach each row exactly once: 0, 7919,
        // 15838, then 3757. The far row is 10,000 rows or 40,000 bytes away.
        const int64_t row = i * 7919 % kRows, far = (row + kRows / 2) % kRows;
        ASSERT_EQ(db.GetInt(n, row), model[row]) << row;
        if (i % 3 == 0) db.Set(n, far, model[far] = static_cast<int32_t>(i));
        // Read a second time, after the far write may have moved the buffer. The two rows are
        // never the same, so the value must be unchanged.
        ASSERT_EQ(db.GetInt(n, row), model[row]) << row;
    }
    auto check = [&](const char* back_end) {
        // Goes backwards, against the direction in which the column was filled. Half of a row
        // number below 20000 is exact in a float, so == is enough for "f".
        for (int64_t row = kRows - 1; row >= 0; --row) {
            ASSERT_EQ(db.GetInt(n, row), model[row]) << back_end << " row " << row;
            ASSERT_EQ(db.GetLong(wide, row), row << 33) << back_end << " row " << row;
            ASSERT_EQ(db.GetFloat(f, row), row * 0.5f) << back_end << " row " << row;
        }
        EXPECT_THROW(db.GetInt(n, kRows), std::out_of_range);
        EXPECT_THROW(db.GetLong(wide, -1), std::out_of_range);
    };
    check("stream");
    db.Flush();
    db.SwitchToRandomAccess(); // what the stream wrote reached the file
    check("mapped");
}

TEST(FastDB, ReadsWiderThanTheirSlotStopAtTheEndOfTheFile) {
    // The last slot of the file read as a LONG would take bytes after the file.
    TempFolder folder;
    FastDB db(folder / "w", {{"n", FastDBDataType::INT}}, 3, "v1");
    for (int64_t row = 0; row < 3; ++row)
        db.Set("n", row, static_cast<int32_t>(row + 1));
    db.FinishInitialization();
    for (bool mapped : {false, true}) {
        if (mapped) db.SwitchToRandomAccess();
        EXPECT_EQ(db.GetInt("n", 2), 3) << "mapped " << mapped;
        // The slot is found with the column's own width of 4, then 8 bytes are read: row 1 (2)
        // gives the low half and row 2 (3) the high half, 3 * 2^32 + 2 = 12884901890.
        EXPECT_EQ(db.GetLong("n", 1), int64_t{3} << 32 | 2) << "mapped " << mapped;
        // Row 2 has the last 4 bytes of the file, so 8 bytes from there would end 4 bytes past it.
        // Both back ends must refuse this.
        EXPECT_THROW(db.GetLong("n", 2), std::exception) << "mapped " << mapped;
    }
}

TEST(FastDB, SwapExchangesSlotsInBothBackEnds) {
    TempFolder folder;
    FastDB db(folder / "s", kColumns, 4, "v1");
    Fill(db);
    db.FinishInitialization();
    db.SwapAll(0, 3);
    // Only "uses" changes between these rows: Fill gave them 3 and 6, and now row 1 has 6 and row
    // 2 has 3.
    db.Swap("uses", 1, 2);
    auto check = [&db] {
        EXPECT_EQ(db.GetString("key", 0), "K3");
        EXPECT_EQ(db.GetString("key", 3), "K0");
        EXPECT_EQ(db.GetLong("stamp", 0), int64_t{3} << 40);
        EXPECT_EQ(db.GetFloat("score", 3), 0.25f);
        EXPECT_EQ(db.GetInt("uses", 1), 6);
        EXPECT_EQ(db.GetInt("uses", 2), 3);
    };
    check();
    db.SwitchToRandomAccess();
    check();
    // Two equal swaps cancel out, so the same check holds again. They cover the heap columns as
    // well and are allowed in random access, where writing a heap value is refused.
    db.SwapAll(0, 3);
    db.SwapAll(0, 3);
    check();
}

TEST(FastDB, RefusedOperationsSayWhy) {
    TempFolder folder;
    FastDB db(folder / "r", kColumns, 2, "v1");
    db.FinishInitialization();
    try {
        db.FinishInitialization();
        FAIL();
    } catch (const FastDBUnsupported& error) {
        // The message is compared letter for letter, so its spelling is part of what the test
        // fixes.
        EXPECT_STREQ(error.what(), "Cannot finish intialization twice.");
    }
    db.SwitchToRandomAccess();
    try {
        db.Set("key", 0, "text");
        FAIL();
    } catch (const FastDBUnsupported& error) {
        EXPECT_STREQ(error.what(), "Cannot write heap after file is initialized");
    }
    // Unknown columns and rows outside the store never touch the file.
    for (State state : {State::RANDOM_ACCESS, State::STREAM}) {
        // The store is already in random access when the loop starts, so only the second round
        // switches.
        if (state == State::STREAM) db.SwitchToStreamAccess();
        EXPECT_THROW(db.GetInt("missing", 0), std::out_of_range);
        // With 2 rows the valid ones are 0 and 1, so 2 is the first row outside.
        EXPECT_THROW(db.GetInt("uses", 2), std::out_of_range);
        EXPECT_THROW(db.Set("stamp", -1, int64_t{1}), std::out_of_range);
    }
}

TEST(FastDB, StoreOfNoRowsIsTheMetadataAlone) {
    TempFolder folder;
    FastDB db(folder / "z", kColumns, 0, "v1");
    db.FinishInitialization();
    EXPECT_EQ(std::filesystem::file_size(folder / "z"), static_cast<uintmax_t>(MetaLength(0)));
}

TEST(FastDB, MetadataLengthDependsOnlyOnColumnsAndVersion) {
    FastDBMetaData meta{kColumns, std::vector<int64_t>(kColumns.size(), 0), 0, false, "v1"};
    const size_t length = tavimo::nrbf::WriteGraph(MetaDataToGraph(meta)).size();
    // One offset for each of the five columns, from the largest value to a negative one. The slots
    // start right after the metadata block, so a block that grew with its numbers could not be
    // rewritten in place.
    meta.offsets = {INT64_MAX, -1, 1, 1 << 30, 77};
    meta.count = INT64_MAX;
    meta.initialized = true;
    EXPECT_EQ(tavimo::nrbf::WriteGraph(MetaDataToGraph(meta)).size(), length);
}

} // namespace
} // namespace MERAK::LQ::Content
