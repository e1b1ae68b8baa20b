/*
 * Keeps the newest engine log lines in a fixed ring guarded by one lock. HandleLog writes at head_
 * and drops entries at tail_ until the slot and character limits hold, and the readers derive
 * positions from both indexes. Equal indexes mean an empty ring, hence the free slot.
 */
#include "services/qa_log.h"

namespace MERAK::LQ {

std::mutex QALog::lock_;
std::array<QALog::LogEntry, QALog::kCapacity> QALog::logs_;
int QALog::head_ = 0;
int QALog::tail_ = 0;
int QALog::size_ = 0;
int QALog::id_ = 0;

namespace {

// Characters as the log page counts them: UTF-16 code units of the text.
int CharacterCount(const std::string& text) {
    int units = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Continuation bytes have the form 10xxxxxx and add nothing: a two-byte letter counts 1, a
        // four-byte character 2.
        if ((byte & 0xC0) != 0x80) ++units; // a character starts here
        if (byte >= 0xF0) ++units;          // beyond the basic plane: a surrogate pair
    }
    return units;
}

} // namespace

void QALog::Init() {
    static bool started = false;
    if (started) return;
    started = true;
    tavimo::engine::AddLogReceiver(
        [](tavimo::engine::LogType type, const std::string& message) { HandleLog(message, "", type); });
}

void QALog::HandleLog(const std::string& logString, const std::string& stackTrace,
                      tavimo::engine::LogType type) {
    std::lock_guard guard(lock_);
    LogEntry entry{id_, type, logString, stackTrace, CharacterCount(logString) + CharacterCount(stackTrace)};
    ++id_;
    // With head_ 999 and tail_ 0 the next head would be 0, so slot 0 is freed first.
    if ((head_ + 1) % kCapacity == tail_ % kCapacity) RemoveLast();
    size_ += entry.size;
    logs_[head_] = std::move(entry);
    head_ = (head_ + 1) % kCapacity;
    // An entry over the limit by itself is dropped too, leaving the ring empty.
    while (size_ > sizeLimit)
        RemoveLast();
}

// The caller must hold lock_, which is not recursive.
void QALog::RemoveLast() {
    if (head_ == tail_) return;
    size_ -= logs_[tail_].size;
    logs_[tail_] = LogEntry{};
    tail_ = (tail_ + 1) % kCapacity;
}

int QALog::Count() {
    std::lock_guard guard(lock_);
    return ((head_ - tail_) % kCapacity + kCapacity) % kCapacity;
}

int QALog::Id() {
    std::lock_guard guard(lock_);
    return id_;
}

QALog::LogEntry QALog::Get(int i) {
    std::lock_guard guard(lock_);
    int count = ((head_ - tail_) % kCapacity + kCapacity) % kCapacity;
    if (i < 0 || i >= count) return {};
    // C++ remainders keep the sign, so the capacity is added: head_ 0 and i 0 give -1, then slot
    // 999.
    int slot = ((head_ - 1 - i) % kCapacity + kCapacity) % kCapacity;
    return logs_[slot];
}

int QALog::Size() {
    std::lock_guard guard(lock_);
    return size_;
}

void QALog::Clear() {
    std::lock_guard guard(lock_);
    for (LogEntry& entry : logs_)
        entry = LogEntry{};
    head_ = tail_ = size_ = 0;
}

} // namespace MERAK::LQ
