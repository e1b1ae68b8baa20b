/*
 * Serves reads and writes from one window of the file held in memory, using pread and pwrite, so
 * the descriptor's own offset plays no part. A miss flushes, moves the window and, for reads,
 * refills it; a write lands in the window and widens one dirty range, which Flush sends to the
 * file. FastDBFileInput takes its bytes through the same cursor, so a Seek on the handle moves the
 * input too.
 */
#include "content/fast_db_buffered_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nrbf/format_error.h"

namespace MERAK::LQ::Content {

namespace {

constexpr uintptr_t kPage = 4096;

} // namespace

// Two spare pages suffice: rounding up to a page boundary skips at most 4095 bytes and the offset
// within the page at most 4095 more.
FastDBBufferedFile::FastDBBufferedFile(const std::filesystem::path& path, size_t buffer_size)
    : storage_(buffer_size + 2 * kPage), capacity_(buffer_size) {
    Place(0);
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
}

FastDBBufferedFile::~FastDBBufferedFile() {
    try {
        Flush();
    } catch (const std::exception&) {
        // A destructor cannot report; callers that care flush first.
    }
    ::close(fd_);
}

// For start 10000 the window begins 1808 bytes past a page boundary, as 10000 % 4096 is 1808.
// Unflushed bytes must be written first, because the dirty range counts from window_start_.
void FastDBBufferedFile::Place(uint64_t start) {
    const uintptr_t base = (reinterpret_cast<uintptr_t>(storage_.data()) + kPage - 1) & ~(kPage - 1);
    buffer_ = storage_.data() + (base - reinterpret_cast<uintptr_t>(storage_.data())) + start % kPage;
    window_start_ = start;
    valid_ = 0;
}

void FastDBBufferedFile::Load(uint64_t at) {
    Flush();
    Place(at);
    // pread may return less than asked, so this repeats until the window is full or the file ends.
    // A start at or past the end leaves valid_ at 0.
    while (valid_ < capacity_) {
        const ssize_t got =
            ::pread(fd_, buffer_ + valid_, capacity_ - valid_, static_cast<off_t>(at + valid_));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::system_error(errno, std::generic_category(), "cannot read the store file");
        if (got == 0) break;
        valid_ += static_cast<size_t>(got);
    }
}

// Reads longer than the buffer go window by window. As `at` may be the cursor itself, a read that
// fails midway leaves the cursor after the bytes already copied.
void FastDBBufferedFile::CopyThroughBuffer(uint64_t& at, void* into, size_t count) {
    auto* out = static_cast<uint8_t*>(into);
    while (count > 0) {
        const bool inside = at >= window_start_ && at < window_start_ + valid_;
        if (!inside) {
            Load(at);
            if (valid_ == 0) throw std::runtime_error("read past the end of the store file");
        }
        const size_t offset = static_cast<size_t>(at - window_start_);
        const size_t step = std::min(count, valid_ - offset);
        std::memcpy(out, buffer_ + offset, step);
        out += step;
        count -= step;
        at += step;
    }
}

void FastDBBufferedFile::ReadThroughBuffer(void* into, size_t count) {
    CopyThroughBuffer(position_, into, count);
}

std::span<const uint8_t> FastDBBufferedFile::ViewThroughBuffer(uint64_t at, size_t want) {
    want = std::min(want, capacity_);
    const bool held =
        at >= window_start_ && at - window_start_ <= valid_ && window_start_ + valid_ - at >= want;
    if (!held) Load(at);
    const size_t offset = static_cast<size_t>(at - window_start_);
    return {buffer_ + offset, valid_ - offset};
}

void FastDBBufferedFile::Write(const void* from, size_t count) {
    const auto* in = static_cast<const uint8_t*>(from);
    while (count > 0) {
        // The write joins the buffer when it lies in or right after the valid window, so that the
        // dirty range written back later holds only bytes of this handle or bytes read from the file.
        const bool joins = position_ >= window_start_ && position_ <= window_start_ + valid_ &&
                           position_ < window_start_ + capacity_;
        // A position at the end of a full window does not join: step would be 0 there and the loop
        // would never end.
        if (!joins) {
            Flush();
            Place(position_);
        }
        const size_t offset = static_cast<size_t>(position_ - window_start_);
        const size_t step = std::min(count, capacity_ - offset);
        std::memcpy(buffer_ + offset, in, step);
        // With window_start_ 1000, dirty bytes 0..8 and a write to 20..24 (ends exclusive), the
        // gap is 1008..1020 in the file. A flush here writes only the old range; the new bytes,
        // already in the buffer, become the next dirty range below.
        if (dirty_begin_ != dirty_end_ && (offset > dirty_end_ || offset + step < dirty_begin_)) {
            // Joining the ranges would write back the bytes between them too; only safe where no
            // other handle writes.
            const uint64_t gap_begin = window_start_ + std::min(dirty_end_, offset + step);
            const uint64_t gap_end = window_start_ + std::max(dirty_begin_, offset);
            if (gap_begin < owned_begin_ || gap_end > owned_end_) Flush();
        }
        if (dirty_begin_ == dirty_end_) {
            dirty_begin_ = offset;
            dirty_end_ = offset + step;
        } else {
            dirty_begin_ = std::min(dirty_begin_, offset);
            dirty_end_ = std::max(dirty_end_, offset + step);
        }
        valid_ = std::max(valid_, offset + step);
        in += step;
        count -= step;
        position_ += step;
    }
}

uint64_t FastDBBufferedFile::Length() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot stat the store file");
    const uint64_t unflushed = dirty_begin_ == dirty_end_ ? 0 : window_start_ + dirty_end_;
    return std::max<uint64_t>(static_cast<uint64_t>(info.st_size), unflushed);
}

void FastDBBufferedFile::Flush(bool durable) {
    size_t done = dirty_begin_;
    while (done < dirty_end_) {
        const ssize_t put =
            ::pwrite(fd_, buffer_ + done, dirty_end_ - done, static_cast<off_t>(window_start_ + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) throw std::system_error(errno, std::generic_category(), "cannot write the store file");
        done += static_cast<size_t>(put);
    }
    // Cleared only once the whole range is written, so after a failed pwrite a later Flush starts
    // over with the same bytes.
    dirty_begin_ = dirty_end_ = 0;
    if (durable && ::fdatasync(fd_) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot sync the store file");
    }
}

const uint8_t* FastDBFileInput::Take(size_t count) {
    // Checked before scratch_ grows, so a huge count read from damaged data throws instead of
    // allocating.
    if (count > Remaining()) {
        throw tavimo::nrbf::FormatError("unexpected end of data at offset " + std::to_string(Position()));
    }
    scratch_.resize(count);
    file_.Read(scratch_.data(), count);
    return scratch_.data();
}

uint64_t FastDBFileInput::Remaining() const {
    // Seek can put the cursor beyond end_, where the unsigned subtraction would wrap.
    return file_.Position() >= end_ ? 0 : end_ - file_.Position();
}

} // namespace MERAK::LQ::Content
