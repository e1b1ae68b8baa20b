#include "nrbf/text_graph_decoder.h"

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

// Whether N bytes (N of 8 or more, fixed at compile time) are the same; compared a word at a time
// in place, as a call to memcmp for every graph costs more than the comparison.
template <size_t N> bool SameBytes(const void* a, const void* b) {
    static_assert(N >= 8);
    const auto word = [](const void* at, size_t offset) {
        uint64_t value;
        std::memcpy(&value, static_cast<const uint8_t*>(at) + offset, 8);
        return value;
    };
    uint64_t differ = 0;
    for (size_t at = 0; at + 8 <= N; at += 8)
        differ |= word(a, at) ^ word(b, at);
    return (differ | (word(a, N - 8) ^ word(b, N - 8))) == 0;
}

// A bounds-checked walk over the bytes. Every read reports whether the bytes held it; ids must
// rise strictly through the graph, which is how both writers number records and which keeps
// every id distinct and non-zero without a lookup.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    const uint8_t* at() const { return at_; }
    bool Byte(uint8_t* value) {
        if (at_ == end_) return false;
        *value = *at_++;
        return true;
    }
    bool Int32(int32_t* value) {
        if (end_ - at_ < 4) return false;
        std::memcpy(value, at_, 4);
        at_ += 4;
        return true;
    }
    bool Skip(size_t count) {
        if (static_cast<size_t>(end_ - at_) < count) return false;
        at_ += count;
        return true;
    }
    template <size_t N> bool Matches(const uint8_t (&expected)[N]) const {
        return static_cast<size_t>(end_ - at_) >= N && SameBytes<N>(at_, expected);
    }
    size_t Remaining() const { return static_cast<size_t>(end_ - at_); }

    // A length-prefixed string, read as ReadGraph reads it. Other when the length is malformed.
    Result String(std::string_view* text) {
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t byte;
            if (!Byte(&byte)) return Result::Truncated;
            if (shift == 28 && byte > 0x07) return Result::Other;
            length |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        if (length > Remaining()) return Result::Truncated;
        *text = std::string_view(reinterpret_cast<const char*>(at_), length);
        at_ += length;
        return Result::Decoded;
    }

    // A record id, which must be above every id before it.
    bool Id(int32_t* last, int32_t* id) {
        if (!Int32(id)) return false;
        if (*id <= *last) {
            ids_rise_ = false;
            return false;
        }
        *last = *id;
        return true;
    }
    // Why the last failed read failed.
    Result Failure() const { return ids_rise_ ? Result::Truncated : Result::Other; }

private:
    const uint8_t* at_;
    const uint8_t* end_;
    bool ids_rise_ = true;
};

constexpr uint8_t Code(RecordType type) {
    return static_cast<uint8_t>(type);
}

} // namespace

void TextGraphDecoder::Grow() {
    texts_.resize(texts_.empty() ? 16 : texts_.size() * 2);
}

TextGraphDecoder::Result TextGraphDecoder::Decode(std::span<const uint8_t> bytes) {
    count_ = 0;
    length_ = 0;
    Cursor in(bytes);
    uint8_t code;
    int32_t root, unused, major, minor;
    if (!in.Byte(&code)) return Result::Truncated;
    if (code != Code(RecordType::SerializedStreamHeader)) return Result::Other;
    if (!in.Int32(&root) || !in.Int32(&unused) || !in.Int32(&major) || !in.Int32(&minor))
        return Result::Truncated;
    if (major != 1 || minor != 0 || root <= 0) return Result::Other;
    int32_t last_id = root - 1;
    int32_t id;
    if (!in.Byte(&code)) return Result::Truncated;

    int32_t array_id = root;
    int32_t list_size = -1;
    if (code == Code(RecordType::BinaryObjectString)) {
        if (!in.Id(&last_id, &id)) return in.Failure();
        if (id != root) return Result::Other;
        std::string_view text;
        if (const Result read = in.String(&text); read != Result::Decoded) return read;
        Add(text);
        shape_ = Shape::Text;
    } else if (code == Code(RecordType::SystemClassWithMembersAndTypes)) {
        if (!in.Id(&last_id, &id)) return in.Failure();
        if (id != root) return Result::Other;
        std::string_view name;
        if (const Result read = in.String(&name); read != Result::Decoded) return read;
        if (name.size() < kListPrefix.size() || !SameBytes<kListPrefix.size()>(name.data(), kListPrefix.data()))
            return Result::Other;
        if (!in.Matches(kListMembers)) {
            return in.Remaining() < sizeof kListMembers ? Result::Truncated : Result::Other;
        }
        in.Skip(sizeof kListMembers);
        if (!in.Byte(&code)) return Result::Truncated;
        if (code != Code(RecordType::MemberReference)) return Result::Other;
        int32_t version;
        if (!in.Int32(&array_id) || !in.Int32(&list_size) || !in.Int32(&version)) return Result::Truncated;
        // The item array is the next record, so its id must be the next one up.
        if (array_id <= last_id || list_size < 0) return Result::Other;
        if (!in.Byte(&code)) return Result::Truncated;
        shape_ = Shape::TextList;
    } else {
        shape_ = Shape::TextArray;
    }

    if (shape_ != Shape::Text) {
        if (code != Code(RecordType::ArraySingleString)) return Result::Other;
        if (!in.Id(&last_id, &id)) return in.Failure();
        int32_t count;
        if (!in.Int32(&count)) return Result::Truncated;
        // ReadGraph's element budget counts the list's three members too.
        const size_t budget = ReadLimits{}.max_elements - (shape_ == Shape::TextList ? 3 : 0);
        if (id != array_id || count < 0 || static_cast<size_t>(count) > budget || list_size > count)
            return Result::Other;
        const size_t keep =
            shape_ == Shape::TextList ? static_cast<size_t>(list_size) : static_cast<size_t>(count);
        size_t seen = 0;
        while (seen < static_cast<size_t>(count)) {
            if (!in.Byte(&code)) return Result::Truncated;
            size_t nulls = 0;
            if (code == Code(RecordType::BinaryObjectString)) {
                if (!in.Id(&last_id, &id)) return in.Failure();
                std::string_view text;
                if (const Result read = in.String(&text); read != Result::Decoded) return read;
                if (seen < keep) Add(text);
                ++seen;
                continue;
            }
            if (code == Code(RecordType::ObjectNull)) {
                nulls = 1;
            } else if (code == Code(RecordType::ObjectNullMultiple256)) {
                uint8_t run;
                if (!in.Byte(&run)) return Result::Truncated;
                nulls = run;
            } else if (code == Code(RecordType::ObjectNullMultiple)) {
                int32_t run;
                if (!in.Int32(&run)) return Result::Truncated;
                if (run < 0) return Result::Other;
                nulls = static_cast<size_t>(run);
            } else {
                return Result::Other; // a reference to a string met before, or any other record
            }
            if (nulls > static_cast<size_t>(count) - seen) return Result::Other;
            for (size_t i = seen; i < std::min(keep, seen + nulls); ++i)
                Add({});
            seen += nulls;
        }
    }

    if (!in.Byte(&code)) return Result::Truncated;
    if (code != Code(RecordType::MessageEnd)) return Result::Other;
    length_ = static_cast<size_t>(in.at() - bytes.data());
    return Result::Decoded;
}

} // namespace tavimo::nrbf
