#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavimo::nrbf {

// Where the graph reader takes its bytes from. Every take is checked against what remains, so a
// reader never runs past the end of its input.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    // The next `count` bytes, valid until the next call; throws FormatError when fewer remain.
    virtual const uint8_t* Take(size_t count) = 0;
    virtual uint64_t Remaining() const = 0;
    virtual uint64_t Position() const = 0;
};

// Bytes already in memory (a whole file, a memory mapping).
class SpanInput : public ByteInput {
public:
    explicit SpanInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    const uint8_t* Take(size_t count) override;
    uint64_t Remaining() const override { return bytes_.size() - position_; }
    uint64_t Position() const override { return position_; }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

} // namespace tavimo::nrbf
