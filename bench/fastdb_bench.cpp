// A scoring-pass-shaped scan (per row: two INT columns, one FLOAT, one HEAP list of texts; the
// FLOAT rewritten for one row in ten) over a column store, next to SQLite doing the same reads and
// updates on the same data in one transaction, and next to a plain sequential read of the file.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/fast_db.h"

namespace {

using MERAK::LQ::Content::FastDB;
using MERAK::LQ::Content::FastDBDataType;

// The run's scratch folder, removed with its files when the program ends.
struct ScratchFolder {
    // The process id in the name keeps two runs at the same time out of each other's files.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavimo-fastdb-bench-" + std::to_string(getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::filesystem::path Folder() {
    // Made on the first call and destroyed after main returns, so the stores and SQLite files stay
    // in place for the whole run.
    static const ScratchFolder folder;
    return folder.path;
}

// Four texts per row, the first and last depending on the row: row 100 gives WORD100, PRACTICE,
// SENTENCE and X3, as 100 % 97 is 3.
std::vector<std::string> Words(int64_t row) {
    // Appended, as g++ 12 reports a false overlap in "literal" + std::to_string(...) here.
    std::string word = "WORD", mark = "X";
    word += std::to_string(row);
    mark += std::to_string(row % 97);
    return {word, "PRACTICE", "SENTENCE", mark};
}

// Returns the store file for this row count, building it on the first call. Later calls, from
// repeated runs or from the plain read, get the same file, with whatever scores earlier passes
// have written to it.
std::filesystem::path Store(int64_t rows) {
    const auto path = Folder() / ("store" + std::to_string(rows));
    if (std::filesystem::exists(path)) return path;
    FastDB db(path,
              {{"uses", FastDBDataType::INT},
               {"last", FastDBDataType::INT},
               {"score", FastDBDataType::FLOAT},
               {"words", FastDBDataType::HEAP}},
              rows, "bench");
    for (int64_t row = 0; row < rows; ++row) {
        db.Set("uses", row, static_cast<int32_t>(row % 7));
        db.Set("last", row, static_cast<int32_t>(row));
        db.Set("score", row, 0.5f);
        db.SetHeap("words", row, MERAK::LQ::Content::HeapStringList(Words(row)));
    }
    // Comes after the last row is filled in; db then closes at the end of the scope, before the
    // caller opens the file by its path.
    db.FinishInitialization();
    return path;
}

void BM_FastDBScoringPass(benchmark::State& state) {
    const int64_t rows = state.range(0);
    // Opened with no columns and zero rows, as the layout was given when Store built the file.
    // Both the build and the opening happen before the timed loop.
    FastDB db(Store(rows), {}, 0, "");
    if (state.range(1) == 1) db.SwitchToRandomAccess();
    // The columns resolved once and the texts read in place, as a scoring pass does.
    const FastDB::ColumnHandle uses = db.Handle("uses"), last = db.Handle("last");
    const FastDB::ColumnHandle score_column = db.Handle("score"), words = db.Handle("words");
    for (auto _ : state) {
        // Takes in a value from the integer and text reads so that, with DoNotOptimize below, the
        // compiler can't drop them.
        int64_t sum = 0;
        for (int64_t row = 0; row < rows; ++row) {
            sum += db.GetInt(uses, row) + db.GetInt(last, row);
            const float score = db.GetFloat(score_column, row);
            const auto texts = db.GetTextViews(words, row);
            sum += texts ? static_cast<int64_t>(texts->size()) : 0;
            // Rows 0, 10, 20 and so on, so 1,000 writes for 10,000 rows. Adding 0.001 to the score
            // just read makes the new value differ from the stored one in every pass.
            if (row % 10 == 0) db.Set(score_column, row, score + 0.001f);
        }
        // Inside the timed loop, so that a pass pays for its writes here as the SQLite pass pays
        // for its COMMIT.
        db.Flush();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
// Four runs: two sizes, each with the mapping off and on. The argument names become part of the
// run names, such as BM_FastDBScoringPass/rows:10000/mapped:0, which main looks up, so a change
// here needs the same change there.
BENCHMARK(BM_FastDBScoringPass)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"rows", "mapped"})
    ->Unit(benchmark::kMillisecond);

void BM_SQLiteScoringPass(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const auto path = Folder() / ("sqlite" + std::to_string(rows));
    // The library may call this function more than once for one size, and CREATE TABLE would fail
    // on a table left from the call before.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE phrases(id INTEGER PRIMARY KEY, uses INT, last INT, score REAL, words TEXT)",
                 nullptr, nullptr, nullptr);
    // One transaction around the inserts; without it SQLite would commit after every row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO phrases VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int64_t row = 0; row < rows; ++row) {
        std::string words;
        for (const auto& word : Words(row))
            words += word + "\x1f";
        sqlite3_bind_int64(insert, 1, row);
        sqlite3_bind_int(insert, 2, static_cast<int>(row % 7));
        sqlite3_bind_int(insert, 3, static_cast<int>(row));
        sqlite3_bind_double(insert, 4, 0.5);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on
        // words, which is destroyed at the end of the round.
        sqlite3_bind_text(insert, 5, words.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    // Both statements are prepared once, outside the timed loop, so the passes measure reading and
    // writing and not the parsing of SQL.
    sqlite3_prepare_v2(db, "SELECT id, uses, last, score, words FROM phrases ORDER BY id", -1, &select,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE phrases SET score = ? WHERE id = ?", -1, &update, nullptr);
    std::vector<std::string_view> words; // reused from row to row; views, as on the store's side
    for (auto _ : state) {
        int64_t sum = 0;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int64_t row = sqlite3_column_int64(select, 0);
            sum += sqlite3_column_int(select, 1) + sqlite3_column_int(select, 2);
            const double score = sqlite3_column_double(select, 3);
            // Split the list as the store's reader does.
            words.clear();
            // The text belongs to SQLite and stays valid until select is stepped or reset. The
            // views in words point into it, so they hold for this row alone; stepping update does
            // not disturb them.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 4));
            for (const char* start = text; *start;) {
                const char* end = start;
                while (*end && *end != '\x1f')
                    ++end;
                words.emplace_back(start, end);
                // Steps over the separator, or stays on the closing zero if there is none. The
                // text ends with a separator, so after the fourth word start is on the closing
                // zero and no empty fifth view is added.
                start = *end ? end + 1 : end;
            }
            sum += static_cast<int64_t>(words.size());
            // The update changes the score but not the id by which select is ordered, so the
            // running query keeps its place.
            if (row % 10 == 0) {
                sqlite3_bind_double(update, 1, score + 0.001);
                sqlite3_bind_int64(update, 2, row);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
        }
        // Takes the query back to its first row for the next iteration and ends its read before
        // the commit.
        sqlite3_reset(select);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    // Statements are finalized before the close, as sqlite3_close refuses a connection that still
    // has some.
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SQLiteScoringPass)->Arg(10000)->Arg(100000)->ArgName("rows")->Unit(benchmark::kMillisecond);

void BM_SequentialFileRead(benchmark::State& state) {
    const auto path = Store(state.range(0));
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        uint64_t sum = 0;
        ssize_t got;
        // read gives 0 at the end of the file and a negative number on failure; both end the loop.
        // Adding the last byte of each block uses the result without a cost for every byte.
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            sum += static_cast<unsigned char>(buffer[got - 1]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    // Counted in rows, not bytes, so that the rate can be set beside those of the other two
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SequentialFileRead)->Arg(10000)->Arg(100000)->ArgName("rows")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tavimo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* rows : {"10000", "100000"}) {
        const auto find = [&](const std::string& name) {
            auto found = reporter.times.find(name);
            // A run that did not take place, for example because a filter on the command line left
            // it out, gives 0.
            return found == reporter.times.end() ? 0.0 : found->second.value;
        };
        const double sqlite = find(std::string("BM_SQLiteScoringPass/rows:") + rows);
        const double plain = find(std::string("BM_SequentialFileRead/rows:") + rows);
        for (const char* mapped : {"0", "1"}) {
            const double ours = find(std::string("BM_FastDBScoringPass/rows:") + rows + "/mapped:" + mapped);
            // Zero stands for a missing run, so this skips comparisons that lack a side and also
            // keeps the divisions below from dividing by zero.
            if (ours <= 0 || sqlite <= 0 || plain <= 0) continue;
            // With 2 ms for the store, 8 ms for SQLite and 1 ms for the plain read this prints
            // 4.0x faster than SQLite and 2.0x the plain read. The ratios need one unit
            // throughout, which is why all three benchmarks are registered in milliseconds.
            std::printf("%s rows, %s: %.2f ms; %.1fx faster than SQLite (goal: 3x); %.1fx the plain read "
                        "(goal: within 3x)\n",
                        rows, *mapped == '1' ? "memory-mapped" : "stream", ours, sqlite / ours, ours / plain);
        }
    }
    benchmark::Shutdown();
    return 0;
}
