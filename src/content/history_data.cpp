/*
 * Builds, checks and migrates the phrase-history file, which holds one row for each lesson in
 * sheet order. The constructor opens the file, fills it from the content when it is new, and
 * compares it with the present lessons and accent version. On a difference Migrate builds a
 * complete new file beside the old one, copies the learner's state over by lesson id, and puts it
 * in the old one's place by renaming. The open store and its id index are replaced together, and
 * both are released before the files are moved.
 */
#include "content/history_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <stdexcept>
#include <system_error>

#include "accents/accents.h"
#include "engine/unreadable_file.h"
#include "voice/lexicon.h"

namespace MERAK::LQ::Content {
namespace {

using DataType = FastDB::DataType;

std::filesystem::path TempFile(const std::filesystem::path& file) {
    std::filesystem::path temp = file;
    // Appended to the whole name, so "history" becomes "history.temp" in the same folder, where a
    // rename can replace the file in one step.
    temp += ".temp";
    return temp;
}

// Rounded to the nearest integer, halves to even.
std::string Percent(int64_t done, int64_t total) {
    // With 1 done of 8 this is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38. `total` must not be
    // zero, which is why Copy passes the row count plus one.
    const double percent = std::nearbyint(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    return std::to_string(static_cast<int64_t>(percent)) + "%";
}

std::vector<std::string> SplitAtSpaces(std::string_view key) {
    std::vector<std::string> parts;
    size_t start = 0;
    // For "a" and "b" with two spaces between them, the second space gives an end equal to start,
    // so no empty part is added and the result is "a" and "b".
    while (start < key.size()) {
        size_t end = key.find(' ', start);
        if (end == std::string_view::npos) end = key.size();
        if (end > start) parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The derived columns of one lesson: its keys, whether the lexicon knows them all, their IPA
// phonemes (none when it does not) and the accents the catalogue lists for them.
struct DerivedRow {
    std::vector<std::string> keys;
    bool valid = true;
    std::vector<std::string> phonemes;
    std::vector<std::string> accents;
};

DerivedRow Derive(const HistoryContent& content, const HistoryLesson& lesson) {
    const Lexicon& lexicon = Lexicon::Instance();
    DerivedRow derived;
    derived.keys = content.Keys(lesson.text);
    // One unknown key makes the row invalid, and the keys after it are not looked up; a lesson
    // with no keys stays valid. The accents are derived for invalid rows as well.
    for (const std::string& key : derived.keys)
        derived.valid = derived.valid && lexicon.Verify(std::string_view(key));
    if (derived.valid) {
        for (const std::string& key : derived.keys) {
            for (const std::string& part : SplitAtSpaces(key)) {
                // Entries without a value are left out, so they do not add to the list's length,
                // which the scorer takes as the phoneme count.
                for (const auto& ipa : lexicon.GetIpaPhones(part))
                    if (ipa) derived.phonemes.push_back(*ipa);
            }
        }
    }
    derived.accents = Accents::PotentialAccents(derived.keys);
    return derived;
}

// The learner's state the migration keeps. "row" and "valid" are derived from the content like the
// heap columns and stay as the new file was built: an old row number or an old validity would be
// wrong for a lesson that moved or whose words changed.
bool IsDerived(const std::string& column) {
    return column == HistoryData::kId || column == HistoryData::kRow || column == HistoryData::kValid;
}

// The temporary file must be on the disk before it replaces the history.
void SyncFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    const int result = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) throw std::system_error(error, std::generic_category(), "cannot sync " + file.string());
}

} // namespace

const std::vector<FastDB::Column>& HistoryData::Columns() {
    static const std::vector<FastDB::Column> columns{
        {kId, DataType::HEAP},           {kScore, DataType::FLOAT},   {kRow, DataType::INT},
        {kLastUsedCount, DataType::INT}, {kTimesUsed, DataType::INT}, {kKey, DataType::HEAP},
        {kValid, DataType::INT},         {kPhonemes, DataType::HEAP}, {kAccents, DataType::HEAP},
    };
    return columns;
}

HistoryData::HistoryData(const HistoryContent& content, std::filesystem::path file, HistoryReporter& reporter)
    : content_(content), file_(std::move(file)), reporter_(reporter) {
    reporter_.Report("bg_status", "START");
    // A leftover comes from a migration that ended before its rename; Migrate builds the file anew
    // if it is still needed.
    std::filesystem::remove(TempFile(file_));
    Open();
    if (!Verify(*store_, content_.lessonList, content_.version)) Migrate();
    reporter_.Report("bg_status", "DONE");
}

void HistoryData::Open() {
    reporter_.Report("bg_status", "OPENING");
    SetAsideIfNoStore();
    store_ = std::make_unique<FastDB>(file_, Columns(), static_cast<int64_t>(content_.lessonList.size()),
                                      content_.version);
    index_ = std::make_unique<FastDBIndexer>(*store_, kId);
    reporter_.Report("bg_status", "OPENED");
    if (store_->state() == FastDB::State::INITIALIZE) {
        reporter_.Report("bg_status", "INITIALIZING");
        InitDB(*store_, content_, reporter_);
    }
}

void HistoryData::SetAsideIfNoStore() {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_, error)) return;
    {
        // A store whose filling was interrupted is ours to rebuild; bytes that are no store at all
        // may be the learner's, and are kept.
        const FastDBStreamWriter existing(file_);
        if (existing.Ready() || existing.TotalColumns() > 0) return;
    }
    tavimo::engine::SetAsideUnreadableFile(file_, "History", "it is no phrase-history file",
                                           "the phrase history starts fresh");
}

void HistoryData::Migrate() {
    reporter_.Report("bg_status", "TRANSFERING");
    const std::filesystem::path temp = TempFile(file_);
    bool copied = false;
    {
        FastDB fresh(temp, Columns(), static_cast<int64_t>(content_.lessonList.size()), content_.version);
        FastDBIndexer freshIndex(fresh, kId);
        InitDB(fresh, content_, reporter_);
        reporter_.Report("bg_status", "COPY START");
        // Only a failed copy is caught. An error while building the new file leaves this method
        // with the old file still under its name.
        try {
            Copy(*store_, *index_, fresh, freshIndex, reporter_);
            copied = true;
        } catch (const std::exception& error) {
            reporter_.Error(std::string("The phrase history could not be copied: ") + error.what());
        }
        // Both stores are disposed before the sync and the rename, so neither is still in use when
        // the files change places.
        fresh.Dispose();
        store_->Dispose();
    }
    index_.reset();
    store_.reset();
    if (copied) {
        // One rename replaces the old file: a crash leaves either file whole, never neither.
        SyncFile(temp);
        std::filesystem::rename(temp, file_);
    } else {
        // The old file is the learner's record: kept beside the fresh one, never deleted.
        tavimo::engine::SetAsideUnreadableFile(file_, "History", "its rows could not be copied",
                                               "the phrase history starts fresh");
        std::filesystem::remove(temp);
    }
    Open();
}

void HistoryData::InitDB(FastDB& store, const HistoryContent& content, FastDBReporter& reporter) {
    // The store was sized from lessonList, so `lessons` must have the same length. The score and
    // the two use columns are not set here; a migration copies them from the old file afterwards.
    const int64_t count = static_cast<int64_t>(content.lessons.size());
    for (int64_t row = 0; row < count; ++row) {
        const HistoryLesson& lesson = content.lessons[static_cast<size_t>(row)];
        store.Set(kId, row, std::string_view(lesson.id));
        store.Set(kRow, row, static_cast<int32_t>(row));
        DerivedRow derived = Derive(content, lesson);
        store.SetHeap(kKey, row, HeapStringArray(std::move(derived.keys)));
        store.Set(kValid, row, static_cast<int32_t>(derived.valid ? 1 : 0));
        store.SetHeap(kPhonemes, row, HeapStringList(std::move(derived.phonemes)));
        store.SetHeap(kAccents, row, HeapStringList(std::move(derived.accents)));
        if (row % 101 == 0) reporter.Report("bg_status", "INIT DB " + std::to_string(row + 1));
    }
    // Comes after the last row: a file whose filling stops before this point is filled again at
    // the next opening.
    store.FinishInitialization();
    store.SwitchToStreamAccess();
    reporter.Report("bg_status", "INIT SORTING");
    FastDBIndexer(store, kId).CheckSorted(reporter);
    reporter.Report("bg_status", "INIT SORTED");
}

bool HistoryData::Verify(FastDB& store, const std::vector<std::string>& lessonIds,
                         const std::string& version) {
    // An exception while reading counts as a mismatch, so a store that cannot be read through
    // leads to a migration instead of an error out of the constructor.
    try {
        const std::vector<FastDB::Column> columns = store.Columns();
        if (columns.size() != Columns().size()) return false;
        for (const FastDB::Column& expected : Columns()) {
            if (std::find(columns.begin(), columns.end(), expected) == columns.end()) return false;
        }
        if (store.Count() != static_cast<int64_t>(lessonIds.size()) || store.Version() != version)
            return false;
        for (size_t row = 0; row < lessonIds.size(); ++row) {
            // The ids must match row by row, because UpdateScores pairs row n of the file with
            // lesson n of the content.
            if (store.GetString(kId, static_cast<int64_t>(row)) != lessonIds[row]) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void HistoryData::Copy(FastDB& from, FastDBIndexer& fromIndex, FastDB& to, FastDBIndexer& toIndex,
                       FastDBReporter& reporter) {
    reporter.Report("bg_status", "COPY");
    int64_t mark = 0;
    for (int64_t row = 0; row < from.Count(); ++row) {
        if (std::optional<std::string> id = from.GetString(kId, row))
            CopyElement(from, fromIndex, to, toIndex, *id);
        // Row 1 is reported first and sets the mark to 101, so the next reports come at rows 102
        // and 203.
        if (row > mark) {
            reporter.Report("bg_status", "COPY " + Percent(row, from.Count() + 1));
            mark = row + 100;
        }
    }
}

void HistoryData::CopyElement(FastDB& from, FastDBIndexer& fromIndex, FastDB& to, FastDBIndexer& toIndex,
                              std::string_view id) {
    // Rows are matched by id, not by number: a lesson that moved from row 3 to row 7 keeps its
    // state, and one no longer in the content is left behind.
    const int64_t target = toIndex.GetIndex(id);
    if (target < 0) return;
    const int64_t source = fromIndex.GetIndex(id);
    if (source < 0) return;
    const std::vector<FastDB::Column> targetColumns = to.Columns();
    for (const FastDB::Column& column : from.Columns()) {
        // Column equality covers the type, so a column that has the same name but another type in
        // the new file is not copied.
        if (IsDerived(column.Name) ||
            std::find(targetColumns.begin(), targetColumns.end(), column) == targetColumns.end())
            continue;
        switch (column.DataType) {
        case DataType::INT:
            to.Set(column.Name, target, from.GetInt(column.Name, source));
            break;
        case DataType::LONG:
            to.Set(column.Name, target, from.GetLong(column.Name, source));
            break;
        case DataType::FLOAT:
            to.Set(column.Name, target, from.GetFloat(column.Name, source));
            break;
        case DataType::HEAP:
            break; // as the new file was built
        default:
            throw std::runtime_error(std::string("Cannot copy datatype ") + DataTypeName(column.DataType));
        }
    }
}

void HistoryData::Clear() {
    // The store is disposed before its file is removed. The object is of no further use after
    // this, and History::Clear drops it at once.
    store_->Dispose();
    std::filesystem::remove(file_);
}

} // namespace MERAK::LQ::Content
