#include "nrbf/text_graph_decoder.h"

#include <algorithm>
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

// The class record of List<string> after its id as both writers give it, the store's own lists
// among them: the name with the core library's, its length first; the members; and the code of
// the member reference to the items that follows. CoreList compares a record in exactly this
// form as one block; any other spelling of the name is left to the walk, which reads it field by
// field.
constexpr std::string_view kCoreListName =
    "System.Collections.Generic.List`1[[System.String, mscorlib, "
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
constexpr size_t kArrayHead = 8;     // the item array's id and length
constexpr size_t kShortTextHead = 6; // a text record's code, id and one-byte length

// ReadGraph's element budget counts a list's three members too.
constexpr size_t kArrayBudget = ReadLimits{}.max_elements;
constexpr size_t kListBudget = kArrayBudget - 3;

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
    template <size_t N> bool Matches(const uint8_t (&expected)[N]) const {
        return SameBytes<N>(at_, expected);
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

// The store's own lists in one straight pass: the header, a list's class record in the core form
// and its item array head at fixed offsets, then texts shorter than 128 bytes each right after
// the one before, into `out`, which has room for `room` views. It gives up, leaving the graph to
// the walk, at anything else: a longer text, a null, a list with spare capacity, more texts than
// the room, bytes that end early or break any rule; what it accepts, the walk accepts alike.
// The graph's length with its texts' count in `count`, or 0 when it gave up.
size_t CoreList(std::span<const uint8_t> bytes, std::string_view* out, size_t room, size_t* count) {
    // Offsets in the graph: the header's fields, the class record's code and id, the record in
    // the core form, the list's items id, size and version, the item array's code, id and length.
    constexpr size_t kRoot = 1, kVersion = 9, kClass = 17, kClassId = 18, kRecord = 22;
    constexpr size_t kItemsId = kRecord + kCoreList.size(), kSize = kItemsId + 4;
    constexpr size_t kArray = kSize + 8, kArrayId = kArray + 1, kLength = kArrayId + 4, kTexts = kLength + 4;
    const uint8_t* at = bytes.data();
    const uint8_t* const end = at + bytes.size();
    const auto int32 = [&](size_t offset) {
        int32_t value;
        std::memcpy(&value, at + offset, 4);
        return value;
    };
    if (bytes.size() <= kTexts || at[0] != Code(RecordType::SerializedStreamHeader) ||
        at[kClass] != Code(RecordType::SystemClassWithMembersAndTypes))
        return 0;
    uint64_t version;
    std::memcpy(&version, at + kVersion, 8);
    const int32_t root = int32(kRoot), items = int32(kItemsId), size = int32(kSize), length = int32(kLength);
    if (version != 1 || root <= 0 || int32(kClassId) != root ||
        !SameBytes<kCoreList.size()>(at + kRecord, kCoreList.data()) || items <= root ||
        at[kArray] != Code(RecordType::ArraySingleString) || int32(kArrayId) != items || size < 0 ||
        length != size || static_cast<size_t>(length) > std::min(room, kListBudget))
        return 0;
    int32_t last_id = items;
    at += kTexts;
    for (size_t i = 0; i < static_cast<size_t>(length); ++i) {
        const size_t remaining = static_cast<size_t>(end - at);
        if (remaining < kShortTextHead || at[0] != Code(RecordType::BinaryObjectString) ||
            at[kShortTextHead - 1] >= 0x80)
            return 0;
        const size_t text_length = at[kShortTextHead - 1];
        int32_t id;
        std::memcpy(&id, at + 1, 4);
        if (text_length > remaining - kShortTextHead || id <= last_id) return 0;
        last_id = id;
        out[i] = std::string_view(reinterpret_cast<const char*>(at + kShortTextHead), text_length);
        at += kShortTextHead + text_length;
    }
    if (at == end || at[0] != Code(RecordType::MessageEnd)) return 0;
    *count = static_cast<size_t>(length);
    return static_cast<size_t>(at + 1 - bytes.data());
}

} // namespace

TextGraphDecoder::Result TextGraphDecoder::Decode(std::span<const uint8_t> bytes) {
    // Nearly every graph a scan meets is one of the store's own lists.
    if (const size_t length = CoreList(bytes, texts_.data(), texts_.size(), &count_)) [[likely]] {
        shape_ = Shape::TextList;
        length_ = length;
        return Result::Decoded;
    }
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
        if (!in.Has(kIdAndLength)) return Result::Truncated;
        if (!in.Id() || in.last_id() != root) return Result::Other;
        std::string_view name;
        if (const Result read = in.String(&name); read != Result::Decoded) return read;
        if (name.size() < kListPrefix.size() ||
            !SameBytes<kListPrefix.size()>(name.data(), kListPrefix.data()))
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
    const size_t keep =
        shape_ == Shape::TextList ? static_cast<size_t>(list_size) : static_cast<size_t>(count);
    if (const Result items = Items(in, static_cast<size_t>(count), keep, texts_); items != Result::Decoded)
        return items;
    const Result end = End(in, bytes, &length_);
    if (end == Result::Decoded) count_ = keep;
    return end;
}

} // namespace tavimo::nrbf
