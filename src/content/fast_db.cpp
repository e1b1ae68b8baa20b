/*
 * Runs a column store on one of two back ends over the same file: a stream writer, which can also
 * append to the heap, and a memory-mapped accessor. At most one is open at a time, and state_
 * tells which. A new store starts in INITIALIZE, where the caller fills the rows and then calls
 * FinishInitialization; a complete one starts in STREAM. The two Switch methods change the back
 * end, and Dispose closes it.
 */
#include "content/fast_db.h"

#include "content/fast_db_initializer.h"
#include "engine/unreadable_file.h"

namespace MERAK::LQ::Content {

FastDB::FastDB(std::filesystem::path filename, const std::vector<Column>& columns, int64_t count,
               const std::string& version)
    : filename_(std::move(filename)) {
    stream_ = std::make_unique<FastDBStreamWriter>(filename_);
    if (stream_->Ready()) {
        state_ = State::STREAM;
    } else {
        // Has to be read before the reset destroys the writer. The reset in turn comes before the
        // file is set aside or created anew, so that no writer is still open on it.
        const bool interrupted = stream_->Interrupted();
        stream_.reset();
        // A file whose filling was interrupted holds nothing yet; one that was complete, or is no store
        // at all, may hold what the learner built and is kept beside the new one, never overwritten.
        std::error_code ec;
        // For a missing file file_size returns the largest possible value and sets ec, so the size
        // test alone would pass; !ec keeps a missing file from being set aside.
        if (!interrupted && std::filesystem::file_size(filename_, ec) > 0 && !ec) {
            tavimo::engine::SetAsideUnreadableFile(filename_, "FastDB", "it is damaged or no column store",
                                                   "a new store is made in its place");
        }
        FastDBInitializer::CreateDB(filename_, columns, count, version);
        stream_ = std::make_unique<FastDBStreamWriter>(filename_);
        if (stream_->TotalColumns() != static_cast<int64_t>(columns.size()) || stream_->Count() != count) {
            throw std::runtime_error("FastDB cannot open the file it created: " + filename_.string());
        }
        state_ = State::INITIALIZE;
    }
    // Copied out of the writer, so that Count and Version still answer after a switch or Dispose.
    count_ = stream_->Count();
    version_ = stream_->Version();
}

std::vector<FastDB::Column> FastDB::Columns() const {
    if (state_ == State::RANDOM_ACCESS && accessor_) return accessor_->Columns();
    if (stream_) return stream_->Columns();
    return {};
}

void FastDB::ThrowDisposed() const {
    throw std::logic_error("FastDB " + filename_.string() + " is disposed");
}

// A store that opened complete is already in STREAM and is refused too. The state changes only
// after the writer has finished, so a throw there leaves INITIALIZE in place.
void FastDB::FinishInitialization() {
    if (state_ != State::INITIALIZE) throw FastDBUnsupported("Cannot finish intialization twice.");
    Stream().FinishInitialization();
    state_ = State::STREAM;
}

// stream_ must be null before the accessor serves, because the calls by handle pick the stream
// whenever it is set.
void FastDB::CloseBackEnds() {
    if (stream_) stream_->Dispose();
    stream_.reset();
    accessor_.reset();
}

void FastDB::SwitchToRandomAccess() {
    CloseBackEnds();
    accessor_ = std::make_unique<FastDBAccessor>(filename_);
    state_ = State::RANDOM_ACCESS;
}

void FastDB::SwitchToStreamAccess() {
    CloseBackEnds();
    stream_ = std::make_unique<FastDBStreamWriter>(filename_);
    state_ = State::STREAM;
}

// Returns from the enclosing method. A disposed store takes the Stream branch, where the null
// stream_ leads to std::logic_error.
#define FASTDB_DISPATCH(call)                                                                                \
    do {                                                                                                     \
        if (state_ == State::RANDOM_ACCESS) return Mapped().call;                                            \
        return Stream().call;                                                                                \
    } while (false)

int32_t FastDB::GetInt(std::string_view column, int64_t row) {
    FASTDB_DISPATCH(GetInt(column, row));
}
int64_t FastDB::GetLong(std::string_view column, int64_t row) {
    FASTDB_DISPATCH(GetLong(column, row));
}
float FastDB::GetFloat(std::string_view column, int64_t row) {
    FASTDB_DISPATCH(GetFloat(column, row));
}
void FastDB::Set(std::string_view column, int64_t row, int32_t value) {
    FASTDB_DISPATCH(Set(column, row, value));
}
void FastDB::Set(std::string_view column, int64_t row, int64_t value) {
    FASTDB_DISPATCH(Set(column, row, value));
}
void FastDB::Set(std::string_view column, int64_t row, float value) {
    FASTDB_DISPATCH(Set(column, row, value));
}
tavimo::nrbf::Value FastDB::GetHeap(std::string_view column, int64_t row) {
    FASTDB_DISPATCH(GetHeap(column, row));
}
void FastDB::Swap(std::string_view column, int64_t row_a, int64_t row_b) {
    FASTDB_DISPATCH(Swap(column, row_a, row_b));
}
std::optional<std::string> FastDB::GetString(std::string_view column, int64_t row) {
    FASTDB_DISPATCH(GetString(column, row));
}
bool FastDB::GetStrings(std::string_view column, int64_t row, std::vector<std::string>& into) {
    FASTDB_DISPATCH(GetStrings(column, row, into));
}
FastDB::ColumnHandle FastDB::Handle(std::string_view column) {
    FASTDB_DISPATCH(Handle(column));
}
void FastDB::Flush() {
    if (accessor_) accessor_->Flush();
    if (stream_) stream_->Flush();
}

#undef FASTDB_DISPATCH

void FastDB::Set(std::string_view column, int64_t row, std::string_view text) {
    SetHeap(column, row, std::string(text));
}

std::optional<std::vector<std::string>> FastDB::GetStrings(std::string_view column, int64_t row) {
    std::vector<std::string> texts;
    if (!GetStrings(column, row, texts)) return std::nullopt;
    return texts;
}

void FastDB::SetHeap(std::string_view column, int64_t row, const tavimo::nrbf::Value& value) {
    // An append makes the file longer, while the accessor's mapping keeps the length it was opened
    // with.
    if (state_ == State::RANDOM_ACCESS)
        throw FastDBUnsupported("Cannot write heap after file is initialized");
    Stream().SetHeap(column, row, value);
}

void FastDB::SwapAll(int64_t row_a, int64_t row_b) {
    for (const Column& column : Columns())
        Swap(column.Name, row_a, row_b);
}

// A second call finds both back ends null and changes nothing.
void FastDB::Dispose() {
    CloseBackEnds();
    state_ = State::DISPOSED;
}

} // namespace MERAK::LQ::Content
