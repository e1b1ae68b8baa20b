#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "nrbf/byte_input.h"

namespace MERAK::LQ::Content {

// One open handle on a store file with its own cursor and buffer, like a buffered file stream:
// moving the cursor costs nothing, reads and writes near the last ones are served from the
// buffer, and only bytes this handle wrote are ever written back, so several handles on one file
// never overwrite each other's data. What one handle wrote is visible to the others after Flush.
class FastDBBufferedFile {
public:
    // Opens an existing file read-write; throws std::system_error when it cannot.
    explicit FastDBBufferedFile(const std::filesystem::path& path, size_t buffer_size = 64 * 1024);
    ~FastDBBufferedFile();
    FastDBBufferedFile(const FastDBBufferedFile&) = delete;
    FastDBBufferedFile& operator=(const FastDBBufferedFile&) = delete;

    // The file range only this handle writes (a column's slots, the heap). Unflushed writes inside
    // it are written back as one range; writes elsewhere are written back one by one.
    void Own(uint64_t begin, uint64_t end) {
        owned_begin_ = begin;
        owned_end_ = end;
    }

    uint64_t Position() const { return position_; }
    void Seek(uint64_t position) { position_ = position; }
    // Throws std::runtime_error when the file ends before `count` bytes. Inline: a scan reads every
    // slot through here, nearly always from the buffer.
    void Read(void* into, size_t count) {
        if (position_ >= window_start_ && position_ - window_start_ + count <= valid_) {
            std::memcpy(into, buffer_ + (position_ - window_start_), count);
            position_ += count;
            return;
        }
        ReadThroughBuffer(into, count);
    }
    // The value of type T at `at`, leaving the cursor where it was, as pread does: a scan reads each
    // slot at its own offset, without a seek for it. Throws std::runtime_error when the file ends
    // first. The value comes back in a register; only the rare read outside the buffer goes
    // through memory.
    template <typename T> T ReadAt(uint64_t at) {
        T value;
        if (at >= window_start_ && at - window_start_ + sizeof value <= valid_) [[likely]] {
            std::memcpy(&value, buffer_ + (at - window_start_), sizeof value);
            return value;
        }
        return ReadAtThroughBuffer<T>(at);
    }
    void Write(const void* from, size_t count);
    // Writes the value of type T at `at` when that takes no more than changing bytes the buffer
    // holds and this handle owns, as a scan's writes of slots it just read do; false, with
    // nothing written, otherwise (then Write it). Leaves the cursor where it was.
    template <typename T> bool WriteInPlace(uint64_t at, T value) {
        const uint64_t offset = at - window_start_;
        // Inside the range this handle owns, the dirty range may join the write across a gap.
        const bool owned = at >= owned_begin_ && at + sizeof value <= owned_end_ &&
                           (dirty_begin_ == dirty_end_ || (window_start_ + dirty_begin_ >= owned_begin_ &&
                                                           window_start_ + dirty_end_ <= owned_end_));
        if (at < window_start_ || offset + sizeof value > valid_ || !owned) return false;
        std::memcpy(buffer_ + offset, &value, sizeof value);
        if (dirty_begin_ == dirty_end_) {
            dirty_begin_ = offset;
            dirty_end_ = offset + sizeof value;
        } else {
            dirty_begin_ = std::min<size_t>(dirty_begin_, offset);
            dirty_end_ = std::max<size_t>(dirty_end_, offset + sizeof value);
        }
        return true;
    }
    // The file's bytes from `at` on as this handle's buffer holds them, at least `want` of them
    // (up to the buffer's size) unless the file ends first; valid until the next call on this
    // handle. Reading a value in place this way copies nothing. Leaves the cursor where it was.
    // Inline, as a scan views one heap value per row, nearly always inside the buffer.
    std::span<const uint8_t> View(uint64_t at, size_t want) {
        if (at >= window_start_ && at - window_start_ + want <= valid_) [[likely]] {
            const size_t offset = static_cast<size_t>(at - window_start_);
            return {buffer_ + offset, valid_ - offset};
        }
        return ViewThroughBuffer(at, want);
    }
    // Where the buffer's bytes start in the file, and the bytes it holds from there (this
    // handle's writes included); valid until the next read or write on this handle that leaves
    // the buffer.
    uint64_t WindowStart() const { return window_start_; }
    std::span<const uint8_t> Window() const { return {buffer_, valid_}; }
    // The file's length as this handle sees it (its own unflushed writes included).
    uint64_t Length();
    bool Unflushed() const { return dirty_begin_ != dirty_end_; }
    // Writes this handle's unwritten bytes; `durable` also waits until they are on the disk.
    void Flush(bool durable = false);

private:
    // Copies from `at` on, loading the buffer as needed, and advances `at` past what it copied.
    void CopyThroughBuffer(uint64_t& at, void* into, size_t count);
    void ReadThroughBuffer(void* into, size_t count);
    template <typename T> [[gnu::noinline]] T ReadAtThroughBuffer(uint64_t at) {
        T value;
        CopyThroughBuffer(at, &value, sizeof value);
        return value;
    }
    std::span<const uint8_t> ViewThroughBuffer(uint64_t at, size_t want);
    void Load(uint64_t at);
    // Starts an empty window at file offset `start`.
    void Place(uint64_t start);

    int fd_ = -1;
    uint64_t position_ = 0;
    // The buffer's memory, two pages longer than the buffer: each window starts at the same offset
    // within a page as its file offset does. The system copies a read far slower when the copy's
    // destination lies a few bytes past its source within a page, which a fixed buffer meets at
    // some file offsets.
    std::vector<uint8_t> storage_;
    size_t capacity_ = 0;       // the buffer's size
    uint8_t* buffer_ = nullptr; // where the window starts in storage_
    uint64_t window_start_ = 0; // file offset of buffer_[0]
    size_t valid_ = 0;          // bytes of the buffer that hold file content
    size_t dirty_begin_ = 0;    // buffer range written by this handle and not yet flushed
    size_t dirty_end_ = 0;
    uint64_t owned_begin_ = 0;
    uint64_t owned_end_ = 0;
};

// The graph reader's input over a handle, from its cursor to the end of the file.
class FastDBFileInput : public tavimo::nrbf::ByteInput {
public:
    explicit FastDBFileInput(FastDBBufferedFile& file) : file_(file), end_(file.Length()) {}
    const uint8_t* Take(size_t count) override;
    uint64_t Remaining() const override;
    uint64_t Position() const override { return file_.Position(); }

private:
    FastDBBufferedFile& file_;
    uint64_t end_;
    std::vector<uint8_t> scratch_;
};

} // namespace MERAK::LQ::Content
