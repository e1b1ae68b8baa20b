// One scoring pass of the phrase history (the app's own pass: read each row's counters, phonemes
// and accents, score, offer to the lesson cache, write the changed scores) over the shipped
// lessons and over 100,000 generated ones, each after one practised phrase as in the app. Next to
// it, in the same run: SQLite doing the same reads, scoring and updates on the same rows in one
// transaction, and the plain sequential read of the history file. Last, the file's growth over 100
// passes with nothing changed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "accents/accents.h"
#include "content/cached_lessons.h"
#include "content/history.h"
#include "engine/data_folder.h"
#include "engine/folders.h"
#include "engine/preference_store.h"
#include "engine/resources.h"
#include "engine/safe_file.h"
#include "model/tsv.h"
#include "ratio_reporter.h"

namespace {

namespace fs = std::filesystem;
using namespace MERAK::LQ::Content;

constexpr int64_t kShipped = 0; // the argument that stands for the shipped lessons
constexpr int64_t kGenerated = 100000;

struct ScratchFolder {
    // The process id keeps runs at the same time apart.
    fs::path path = fs::temp_directory_path() / ("tavimo-history-bench-" + std::to_string(getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        // Takes the error of a failed removal, which would otherwise be thrown out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& Folder() {
    // Destroyed after main returns, by which time main has disposed of the history whose files are
    // in this folder.
    static const ScratchFolder folder;
    return folder.path;
}

// Drops the progress reports and sends errors to stderr, away from the results on stdout.
class SilentReporter final : public HistoryReporter {
public:
    void Report(std::string_view, std::string_view) override {}
    void Error(std::string_view message) override {
        // The length is passed along because a string_view need not end in a zero.
        std::fprintf(stderr, "history: %.*s\n", int(message.size()), message.data());
    }
};

// The shipped sheets in the store and the accent catalogue, once.
const HistoryContent& Shipped() {
    // The lambda runs on the first call alone; later calls return the same content. Inside it the
    // order matters: the sheets are loaded first, then the folder and preferences are set, then
    // the accents are initialised, and the content is built last.
    static const HistoryContent content = [] {
        const fs::path assets = tavimo::engine::ResolveAssetsFolder(std::nullopt);
        tavimo::engine::Resources::Instance().SetRoot(assets);
        for (const char* sheet : {"configs", "lessons", "tags", "accents", "replacements", "dialects"}) {
            auto text = tavimo::engine::ReadWholeFile(assets / "Generated" / (std::string(sheet) + ".tsv"),
                                                      64u << 20);
            if (!text) {
                std::fprintf(stderr, "history_bench: the sheet %s is missing under %s\n", sheet,
                             assets.c_str());
                // Without one of the sheets there is no content to measure, so the program stops
                // here.
                std::exit(1);
            }
            MERAK::Common::Model::TSV::LoadTSV(std::string("sheet.") + sheet, *text);
        }
        // Points the data folder and the preferences at the scratch folder, so the run leaves a
        // learner's own files alone.
        tavimo::engine::DataFolder::Set(Folder());
        tavimo::engine::PreferenceStore::Instance().Open(Folder() / "preferences");
        MERAK::LQ::Accents::Init();
        return HistoryContent::FromSheets();
    }();
    return content;
}

// The shipped lessons repeated under new ids (ascending, as the file's index needs).
HistoryContent Generated(int64_t rows) {
    // Starts from a copy so that the tags and accents stay as shipped; the two lesson lists are
    // then replaced.
    HistoryContent content = Shipped();
    content.lessonList.clear();
    content.lessons.clear();
    // Read from the shipped content itself, as the copy's lessons have just been cleared.
    const auto& shipped = Shipped().lessons;
    for (int64_t i = 0; i < rows; ++i) {
        char id[24];
        // Zero-padded so that the order of the texts is the order of the numbers: 9 and 10 give
        // g_000009 and g_000010, while unpadded g_10 would sort before g_9. Six digits are enough
        // for 100,000 rows, whose last id is g_099999.
        std::snprintf(id, sizeof id, "g_%06lld", static_cast<long long>(i));
        // Goes round the shipped lessons: with 300 of them, row 301 would be a copy of lesson 1.
        HistoryLesson lesson = shipped[static_cast<size_t>(i) % shipped.size()];
        lesson.id = id;
        // The id is added before the lesson is moved from, and both lists grow together, so one
        // index finds the same lesson in either.
        content.lessonList.push_back(lesson.id);
        content.lessons.push_back(std::move(lesson));
    }
    return content;
}

// Opens the history of one size in its own folder (building it the first time), unless it is open.
void Open(int64_t rows) {
    // No size is -1, so the first call opens a history whichever size it asks for.
    static int64_t open = -1;
    if (open == rows) return;
    // There is one history for the process, so the one in use is closed before the data folder
    // moves to that of the next size.
    History::Dispose();
    const fs::path folder = Folder() / ("rows" + std::to_string(rows));
    fs::create_directories(folder);
    tavimo::engine::DataFolder::Set(folder);
    // Comes after the data folder is set, so that the history is opened in the folder of this
    // size.
    History::MainThreadInit(rows == kShipped ? Shipped() : Generated(rows));
    const HistoryContent& content = History::Content();
    // Set up again with the lists of the new content, before the first scoring pass offers lessons
    // to it.
    CachedLessons::Init(content.lessonList, content.tags, content.accents);
    SilentReporter reporter;
    History::BackgroundThreadInit(reporter);
    // A first pass outside the measurements, so that the benchmarks start from a history that has
    // already been scored.
    History::UpdateScores();
    open = rows;
}

void BM_HistoryPass(benchmark::State& state) {
    Open(state.range(0));
    const auto& lessons = History::Content().lessonList;
    size_t used = 0;
    for (auto _ : state) {
        // The timer stands still while a phrase is marked as used, so the time reported is that of
        // the scoring pass. Without a use between them, later passes would find nothing changed.
        state.PauseTiming();
        History::Use(lessons[used++ % lessons.size()]);
        state.ResumeTiming();
        History::UpdateScores();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lessons.size()));
}
BENCHMARK(BM_HistoryPass)->Arg(kShipped)->Arg(kGenerated)->ArgName("rows")->Unit(benchmark::kMillisecond);

// Puts a separator after every text, the last one too, so the texts a and b give a\x1fb\x1f and an
// empty list gives an empty string. SplitInto undoes this.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts)
        joined += text + "\x1f";
    return joined;
}

// Fills into with views of the texts between the separators, reusing its memory from call to call.
// The views point into text and hold as long as it does. An empty text between separators is kept
// as an empty view, while an empty input gives no views.
void SplitInto(const char* text, std::vector<std::string_view>& into) {
    into.clear();
    for (const char* start = text; *start;) {
        const char* end = start;
        while (*end && *end != '\x1f')
            ++end;
        into.emplace_back(start, static_cast<size_t>(end - start));
        start = *end ? end + 1 : end;
    }
}

// The same rows as the history file, in a SQLite table.
sqlite3* SQLiteCopy(int64_t rows) {
    // Makes the history of this size the open one, from which the rows below are copied.
    Open(rows);
    const fs::path path = Folder() / ("sqlite" + std::to_string(rows));
    // Removes the table of an earlier call for this size, on which CREATE TABLE would fail.
    fs::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "CREATE TABLE history(id TEXT, score REAL, row INT, lastUsedCount INT, timesUsed INT, key TEXT, "
        "valid INT, phonemes TEXT, accents TEXT)",
        nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO history(rowid, id, score, row, lastUsedCount, timesUsed, key, valid, "
                       "phonemes, accents) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    HistoryData& data = *History::Data();
    for (int64_t row = 0; row < data.Count(); ++row) {
        // Row numbers start at 0 and rowids here at 1; the pass takes the 1 off again when it
        // reads.
        sqlite3_bind_int64(insert, 1, row + 1);
        sqlite3_bind_text(insert, 2, data.GetId(row)->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, data.GetScore(row));
        sqlite3_bind_int(insert, 4, data.GetRow(row));
        sqlite3_bind_int(insert, 5, data.GetLastUsedCount(row));
        sqlite3_bind_int(insert, 6, data.GetTimesUsed(row));
        // The joined text is a temporary that is gone after this statement, so SQLite has to copy
        // it, which SQLITE_TRANSIENT asks for.
        sqlite3_bind_text(insert, 7, Joined(*data.Store().GetStrings(HistoryData::kKey, row)).c_str(), -1,
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 8, data.GetValid(row) ? 1 : 0);
        sqlite3_bind_text(insert, 9, Joined(data.GetPhonemes(row)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 10, Joined(data.GetAccents(row)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The connection passes to the caller, which closes it.
    return db;
}

void BM_SQLitePass(benchmark::State& state) {
    const int64_t rows = state.range(0);
    // Also opens the history of this size, so the content and the learner's parameters taken below
    // belong to the same rows.
    sqlite3* db = SQLiteCopy(rows);
    const HistoryContent& content = History::Content();
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* use = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, valid, lastUsedCount, timesUsed, score, phonemes, accents FROM history "
                       "ORDER BY rowid",
                       -1, &select, nullptr);
    sqlite3_prepare_v2(db, "UPDATE history SET lastUsedCount = ?, timesUsed = ? WHERE rowid = ?", -1, &use,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE history SET score = ? WHERE rowid = ?", -1, &update, nullptr);
    // A copy, so the count kept up in the loop below does not reach the history's own parameters.
    LearnerParameters learner = History::Parameters();
    std::vector<std::string_view> phonemes, accents;
    std::vector<int> accentPositions;
    size_t used = 0;
    for (auto _ : state) {
        // One practised phrase since the last pass, as on our side.
        const int64_t usedRow = static_cast<int64_t>(used++ % content.lessons.size());
        // The phrase gets the number from before the increase and the scorer is built with the one
        // after it: with number at 41, the row is marked 41 and scored against 42.
        const int32_t usedNumber = learner.number++;
        const LessonScorer scorer(learner, content);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int64_t row = sqlite3_column_int64(select, 0) - 1;
            // Not const, as the phrase just used replaces the values read from its row.
            int32_t lastUsedCount = sqlite3_column_int(select, 2);
            int32_t timesUsed = sqlite3_column_int(select, 3);
            const bool wasUsed = row == usedRow;
            // The query has already read the old counters of this row, so the new ones are set
            // here for the scoring as well as written to the table.
            if (wasUsed) {
                lastUsedCount = usedNumber;
                timesUsed = 1;
                sqlite3_bind_int(use, 1, lastUsedCount);
                sqlite3_bind_int(use, 2, timesUsed);
                sqlite3_bind_int64(use, 3, row + 1);
                sqlite3_step(use);
                sqlite3_reset(use);
            }
            // Rows not marked valid are not scored. The check comes after the use is written, so a
            // use is recorded in either case.
            if (sqlite3_column_int(select, 1) == 0) continue;
            // The views of phonemes and accents point into SQLite's text for this row and end with
            // the next step of select, so they are used up within the round.
            SplitInto(reinterpret_cast<const char*>(sqlite3_column_text(select, 5)), phonemes);
            SplitInto(reinterpret_cast<const char*>(sqlite3_column_text(select, 6)), accents);
            accentPositions.clear();
            for (std::string_view accent : accents)
                accentPositions.push_back(content.AccentIndex(accent));
            // Relies on the rows of the history being in the order of the lessons, so that the row
            // number is also the index here.
            const HistoryLesson& lesson = content.lessons[static_cast<size_t>(row)];
            const ScoreTerms terms = scorer.Terms(lesson, lastUsedCount, timesUsed,
                                                  static_cast<int64_t>(phonemes.size()), accentPositions);
            const float score = terms.Total();
            // Does the lesson cache's share of the work too: a scored lesson is offered and an
            // unscored one withdrawn.
            if (terms.scored) {
                CachedLessons::Offer(lesson.id, score, lesson.tagIndex, accentPositions);
            } else {
                CachedLessons::Withdraw(lesson.id, lesson.tagIndex, accentPositions);
            }
            // SQLite keeps the score as a double. A float survives the way there and back exactly,
            // so an unchanged score compares equal and is not written. The row just used is
            // written even when its score is the same.
            if (wasUsed || static_cast<float>(sqlite3_column_double(select, 4)) != score) {
                sqlite3_bind_double(update, 1, score);
                sqlite3_bind_int64(update, 2, row + 1);
                sqlite3_step(update);
                sqlite3_reset(update);
            }
        }
        // Ends the read before the commit and takes the query back to the first row for the next
        // iteration.
        sqlite3_reset(select);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // All three statements go before the connection, which sqlite3_close would otherwise refuse to
    // close.
    sqlite3_finalize(select);
    sqlite3_finalize(use);
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(content.lessons.size()));
}
BENCHMARK(BM_SQLitePass)->Arg(kShipped)->Arg(kGenerated)->ArgName("rows")->Unit(benchmark::kMillisecond);

void BM_HistoryFileRead(benchmark::State& state) {
    Open(state.range(0));
    // Asked for after Open, so this is the file of the size under test.
    const fs::path path = History::DBFileName();
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        uint64_t sum = 0;
        ssize_t got;
        // Stops at the end of the file or on a failed read; the last byte of each block is enough
        // to make use of the data.
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            sum += static_cast<unsigned char>(buffer[got - 1]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HistoryFileRead)->Arg(kShipped)->Arg(kGenerated)->ArgName("rows")->Unit(benchmark::kMillisecond);

// Carries the sizes from the benchmark to main, which prints them after the runs. The map is kept
// in a static, so both see the same one.
std::map<int64_t, std::pair<uintmax_t, uintmax_t>>& Growth() {
    static std::map<int64_t, std::pair<uintmax_t, uintmax_t>> growth; // rows -> (size, growth)
    return growth;
}

// 100 passes with no use between them: nothing changes, so nothing may be written.
void BM_UnchangedPasses(benchmark::State& state) {
    Open(state.range(0));
    for (auto _ : state) {
        History::UpdateScores(); // the scores of the last use settle
        // Taken after the settling pass, so what that pass writes does not count as growth.
        const uintmax_t before = fs::file_size(History::DBFileName());
        for (int pass = 0; pass < 100; ++pass)
            History::UpdateScores();
        const uintmax_t after = fs::file_size(History::DBFileName());
        Growth()[state.range(0)] = {after, after - before};
        state.counters["grown_bytes"] = static_cast<double>(after - before);
    }
}
// Fixed at one iteration, as that already makes 101 passes and the library would otherwise choose
// the number itself. The results are keyed by row count in Growth, so main does not need the run's
// name.
BENCHMARK(BM_UnchangedPasses)
    ->Arg(kShipped)
    ->Arg(kGenerated)
    ->ArgName("rows")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tavimo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [&](const std::string& name) {
        auto found = reporter.times.find(name);
        // A run left out by a filter gives 0, which the check below takes as missing.
        return found == reporter.times.end() ? 0.0 : found->second.value;
    };
    for (int64_t rows : {kShipped, kGenerated}) {
        // Has to match the argument name given at registration; the shipped lessons appear as
        // /rows:0.
        const std::string arg = "/rows:" + std::to_string(rows);
        const std::string label = rows == kShipped ? "shipped lessons" : std::to_string(rows) + " lessons";
        const double ours = find("BM_HistoryPass" + arg);
        const double sqlite = find("BM_SQLitePass" + arg);
        const double plain = find("BM_HistoryFileRead" + arg);
        // Needs all three times, which also keeps zero out of the divisions: 4 ms for the pass, 20
        // ms for SQLite and 2 ms for the read print as 5.0x faster and 2.0x the plain read.
        if (ours > 0 && sqlite > 0 && plain > 0) {
            std::printf(
                "%s: pass %.2f ms; %.1fx faster than SQLite (%.2f ms, goal: 3x); %.1fx the plain read of "
                "the file (%.2f ms, goal: within 3x)\n",
                label.c_str(), ours, sqlite / ours, sqlite, ours / plain, plain);
        }
        // Checked apart from the times, so the growth is printed even when the other benchmarks
        // were filtered out.
        if (auto growth = Growth().find(rows); growth != Growth().end()) {
            std::printf("%s: the %ju-byte file grew by %ju bytes over 100 unchanged passes (goal: 0)\n",
                        label.c_str(), growth->second.first, growth->second.second);
        }
    }
    // Closes the history while its folder still exists; the scratch folder is removed after main
    // returns.
    History::Dispose();
    benchmark::Shutdown();
    return 0;
}
