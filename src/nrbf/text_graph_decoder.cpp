#include "nrbf/text_graph_decoder.h"

#include <array>
#include <cstring>

#include "nrbf/graph_reader.h"
#include "nrbf/record_type.h"

namespace tavimo::nrbf {
namespace {

using Result = TextGraphDecoder::Result;

// The class record of List<string> up to its name's first argument; the rest of the name (the
// library of System.String) is not checked, as ReadGraph does not check it either.
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[System.String, ";
// After the name: three members "_items", "_size", "_version" typed string array, Int32, Int32.
constexpr uint8_t kListMembers[] = {3,   0,   0,   0,   6,   '_', 'i', 't', 'e', 'm', 's',
                                    5,   '_', 's', 'i', 'z', 'e', 8,   '_', 'v', 'e', 'r',
                                    's', 'i', 'o', 'n', 6,   0,   0,   8,   8};

// The class record of List<string> after its id as both writers give it: the name, with the
// core library's, its length first; the members; and the code of the member reference to the
// items that follows. A record in exactly this form is compared as one block, any other spelling
// of the name is read field by field.
constexpr std::string_view kCoreListName = "System.Collections.Generic.List`1[[System.String, mscorlib, "
                                           "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
static_assert(kCoreListName.starts_with(kListPrefix) && kCoreListName.size() < 0x80);
constexpr auto kCoreList = [] {
    std::array<uint8_t, 1 + kCoreListName.size() + sizeof kListMembers + 1> block{};
    size_t at = 0;
    block[at++] = static_cast<uint8_t>(kCoreListName.size());
    for (const char c : kCoreListName)
        block[at++] = static_cast<uint8_t>(c);
    for (const uint8_t b : kListMembers)
        block[at++] = b;
    block[at] = 9; // MemberReference
    return block;
}();

// The fixed-size parts of the records, each bounds-checked once before its fields are read.
constexpr size_t kHeaderFields = 16; // root id, header id, major and minor version
constexpr size_t kIdAndLength = 5;   // a record id and the first byte of a string's length
// After the member reference's code: the items' id, the list's size and version, and the code of
// the item array's record.
constexpr size_t kListSizes = 12 + 1;
// The list's members, the member reference's code and what follows it.
constexpr size_t kListTail = sizeof kListMembers + 1 + kListSizes;
// A list's class record in the core form from its id on, and the item array's id and length.
constexpr size_t kCoreListHead = 4 + kCoreList.size() + kListSizes + 8;
constexpr size_t kArrayHead = 8; // the item array's id and length
constexpr size_t kShortTextHead = 6; // a text record's code, id and one-byte length

// Whether N bytes (N of 16 or more, fixed at compile time) are the same; compared 16 bytes at a
// time in place (the last block overlapping the one before), as a call to memcmp for every graph
// costs more than the comparison.
template <size_t N> bool SameBytes(const void* a, const void* b) {
    static_assert(N >= 16);
    using Block = uint8_t __attribute__((vector_size(16)));
    const auto block = [](const void* at, size_t offset) {
        Block value;
        std::memcpy(&value, static_cast<const uint8_t*>(at) + offset, sizeof value);
        return value;
    };
    Block differ = block(a, N - 16) ^ block(b, N - 16);
    for (size_t at = 0; at + 16 <= N; at += 16)
        differ |= block(a, at) ^ block(b, at);
    uint64_t halves[2];
    std::memcpy(halves, &differ, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// A walk over the bytes that checks the bounds once per fixed-size part of a record: Has(n)
// before the part, then its fields read unchecked. A part that does not fit means the bytes end
// inside a record, so the graph is Truncated; a text's bytes are checked against its length.
// Ids must rise strictly through the graph, which is how both writers number records and which
// keeps every id distinct and non-zero without a lookup.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    const uint8_t* at() const { return at_; }
    size_t Remaining() const { return static_cast<size_t>(end_ - at_); }
    bool Has(size_t count) const { return Remaining() >= count; }

    // Reads inside a part that Has checked.
    uint8_t Peek(size_t offset) const { return at_[offset]; }
    int32_t PeekInt32(size_t offset) const {
        int32_t value;
        std::memcpy(&value, at_ + offset, 4);
        return value;
    }
    uint8_t Byte() { return *at_++; }
    int32_t Int32() {
        int32_t value;
        std::memcpy(&value, at_, 4);
        at_ += 4;
        return value;
    }
    uint64_t Word64() {
        uint64_t value;
        std::memcpy(&value, at_, 8);
        at_ += 8;
        return value;
    }
    void Skip(size_t count) { at_ += count; }
    std::string_view Text(size_t length) {
        const std::string_view text(reinterpret_cast<const char*>(at_), length);
        at_ += length;
        return text;
    }
    template <size_t N> bool Matches(const uint8_t (&expected)[N]) const { return SameBytes<N>(at_, expected); }
    template <size_t N> bool MatchesAt(size_t offset, const std::array<uint8_t, N>& expected) const {
        return SameBytes<N>(at_ + offset, expected.data());
    }

    // A record id, which must be above every id before it.
    bool Id() {
        const int32_t id = Int32();
        if (id <= last_id_) return false;
        last_id_ = id;
        return true;
    }
    int32_t last_id() const { return last_id_; }
    void StartIds(int32_t below) { last_id_ = below; }

    // A length-prefixed string, read as ReadGraph reads it, when the part holding the first byte
    // of its length has been checked. Other when the length is malformed.
    Result String(std::string_view* text) {
        uint32_t length = *at_;
        if (length < 0x80) {
            ++at_;
        } else if (const Result read = LongLength(&length); read != Result::Decoded) {
            return read;
        }
        if (length > static_cast<size_t>(end_ - at_)) return Result::Truncated;
        *text = std::string_view(reinterpret_cast<const char*>(at_), length);
        at_ += length;
        return Result::Decoded;
    }

private:
    // A length of more than one byte, each byte checked, as such texts are long and rare.
    Result LongLength(uint32_t* length) {
        *length = 0;
        for (int shift = 0;; shift += 7) {
            if (at_ == end_) return Result::Truncated;
            const uint8_t byte = *at_++;
            if (shift == 28 && byte > 0x07) return Result::Other;
            *length |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return Result::Decoded;
        }
    }

    const uint8_t* at_;
    const uint8_t* end_;
    int32_t last_id_ = 0;
};

constexpr uint8_t Code(RecordType type) {
    return static_cast<uint8_t>(type);
}

// The end record after the root's records; the graph's length in `length` when it is there.
Result End(Cursor& in, std::span<const uint8_t> bytes, size_t* length) {
    if (!in.Has(1)) return Result::Truncated;
    if (in.Byte() != Code(RecordType::MessageEnd)) return Result::Other;
    *length = static_cast<size_t>(in.at() - bytes.data());
    return Result::Decoded;
}

// The buffer of views grown to hold at least `count` of them; rare, so out of line.
[[gnu::noinline]] std::string_view* Grown(std::vector<std::string_view>& texts, size_t count) {
    size_t size = texts.empty() ? 16 : texts.size();
    while (size < count)
        size *= 2;
    if (size > texts.size()) texts.resize(size);
    return texts.data();
}

// The `count` elements of a string array, the first `keep` of them into `texts`: element i is
// text i while i < keep, so the texts go straight to their places. The buffer grows only as far
// as elements are met, so a count the bytes do not back allocates nothing.
Result Items(Cursor& in, size_t count, size_t keep, std::vector<std::string_view>& texts) {
    std::string_view* out = texts.data();
    size_t room = std::min(keep, texts.size()); // texts that fit without growing
    size_t seen = 0;
    while (seen < count) {
        // Texts shorter than 128 bytes, nearly every element, while they fit: each one's code, id
        // and length byte are checked as one part, and its bytes against what remains after them.
        while (seen < room) {
            const size_t remaining = in.Remaining();
            if (remaining < kShortTextHead || in.Peek(0) != Code(RecordType::BinaryObjectString) ||
                in.Peek(kShortTextHead - 1) >= 0x80)
                break;
            const size_t length = in.Peek(kShortTextHead - 1);
            if (length > remaining - kShortTextHead) return Result::Truncated;
            in.Skip(1);
            if (!in.Id()) return Result::Other;
            in.Skip(1);
            out[seen++] = in.Text(length);
        }
        if (seen == count) break;
        // Any other element, and every one past the room, field by field.
        if (!in.Has(1)) return Result::Truncated;
        const uint8_t code = in.Byte();
        size_t nulls = 0;
        if (code == Code(RecordType::BinaryObjectString)) {
            if (!in.Has(kIdAndLength)) return Result::Truncated;
            if (!in.Id()) return Result::Other;
            std::string_view text;
            if (const Result read = in.String(&text); read != Result::Decoded) return read;
            if (seen < keep) {
                if (seen == room) {
                    out = Grown(texts, seen + 1);
                    room = std::min(keep, texts.size());
                }
                out[seen] = text;
            }
            ++seen;
            continue;
        }
        if (code == Code(RecordType::ObjectNull)) {
            nulls = 1;
        } else if (code == Code(RecordType::ObjectNullMultiple256)) {
            if (!in.Has(1)) return Result::Truncated;
            nulls = in.Byte();
        } else if (code == Code(RecordType::ObjectNullMultiple)) {
            if (!in.Has(4)) return Result::Truncated;
            const int32_t run = in.Int32();
            if (run < 0) return Result::Other;
            nulls = static_cast<size_t>(run);
        } else {
            return Result::Other; // a reference to a string met before, or any other record
        }
        if (nulls > count - seen) return Result::Other;
        const size_t filled = std::min(keep, seen + nulls);
        if (filled > room) {
            out = Grown(texts, filled);
            room = std::min(keep, texts.size());
        }
        for (size_t i = seen; i < filled; ++i)
            out[i] = {};
        seen += nulls;
    }
    return Result::Decoded;
}

} // namespace

TextGraphDecoder::Result TextGraphDecoder::Decode(std::span<const uint8_t> bytes) {
    count_ = 0;
    length_ = 0;
    Cursor in(bytes);
    if (!in.Has(1)) return Result::Truncated;
    if (in.Byte() != Code(RecordType::SerializedStreamHeader)) return Result::Other;
    if (!in.Has(kHeaderFields)) return Result::Truncated;
    const int32_t root = in.Int32();
    in.Skip(4); // the header id
    // Major version 1 and minor version 0, read as one little-endian word.
    if (in.Word64() != 1 || root <= 0) return Result::Other;
    in.StartIds(root - 1);
    if (!in.Has(1)) return Result::Truncated;
    uint8_t code = in.Byte();

    // The items of an array or list, then the end record.
    const auto finish = [&](size_t count, size_t keep) {
        if (const Result items = Items(in, count, keep, texts_); items != Result::Decoded) return items;
        const Result end = End(in, bytes, &length_);
        if (end == Result::Decoded) count_ = keep;
        return end;
    };
    // ReadGraph's element budget counts a list's three members too.
    constexpr size_t kArrayBudget = ReadLimits{}.max_elements;
    constexpr size_t kListBudget = kArrayBudget - 3;

    if (code == Code(RecordType::BinaryObjectString)) {
        if (!in.Has(kIdAndLength)) return Result::Truncated;
        if (!in.Id() || in.last_id() != root) return Result::Other;
        std::string_view text;
        if (const Result read = in.String(&text); read != Result::Decoded) return read;
        shape_ = Shape::Text;
        const Result end = End(in, bytes, &length_);
        if (end == Result::Decoded) {
            *Grown(texts_, 1) = text;
            count_ = 1;
        }
        return end;
    }
    int32_t array_id = root;
    int32_t list_size = -1;
    if (code == Code(RecordType::SystemClassWithMembersAndTypes)) {
        shape_ = Shape::TextList;
        // A list in the core form: its class record and the head of its item array are one part.
        if (in.Has(kCoreListHead) && in.PeekInt32(0) == root && in.MatchesAt(4, kCoreList)) [[likely]] {
            in.Skip(4 + kCoreList.size());
            array_id = in.Int32();
            list_size = in.Int32();
            in.Skip(4); // the list's version
            const uint8_t array_code = in.Byte();
            const int32_t items_id = in.Int32();
            const int32_t count = in.Int32();
            // The item array is the next record, so its id must be the next one up.
            if (array_id <= root || list_size < 0 || array_code != Code(RecordType::ArraySingleString) ||
                items_id != array_id || count < 0 || static_cast<size_t>(count) > kListBudget || list_size > count)
                return Result::Other;
            in.StartIds(array_id);
            return finish(static_cast<size_t>(count), static_cast<size_t>(list_size));
        }
        if (!in.Has(kIdAndLength)) return Result::Truncated;
        if (!in.Id() || in.last_id() != root) return Result::Other;
        std::string_view name;
        if (const Result read = in.String(&name); read != Result::Decoded) return read;
        if (name.size() < kListPrefix.size() || !SameBytes<kListPrefix.size()>(name.data(), kListPrefix.data()))
            return Result::Other;
        if (!in.Has(kListTail)) return Result::Truncated;
        if (!in.Matches(kListMembers)) return Result::Other;
        in.Skip(sizeof kListMembers);
        if (in.Byte() != Code(RecordType::MemberReference)) return Result::Other;
        array_id = in.Int32();
        list_size = in.Int32();
        in.Skip(4); // the list's version
        code = in.Byte();
        // The item array is the next record, so its id must be the next one up.
        if (array_id <= in.last_id() || list_size < 0) return Result::Other;
    } else {
        shape_ = Shape::TextArray;
    }

    if (code != Code(RecordType::ArraySingleString)) return Result::Other;
    if (!in.Has(kArrayHead)) return Result::Truncated;
    if (!in.Id() || in.last_id() != array_id) return Result::Other;
    const int32_t count = in.Int32();
    const size_t budget = shape_ == Shape::TextList ? kListBudget : kArrayBudget;
    if (count < 0 || static_cast<size_t>(count) > budget || list_size > count) return Result::Other;
    return finish(static_cast<size_t>(count),
                  shape_ == Shape::TextList ? static_cast<size_t>(list_size) : static_cast<size_t>(count));
}

} // namespace tavimo::nrbf
