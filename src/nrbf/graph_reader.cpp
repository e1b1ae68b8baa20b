/*
 * Reads a binary object graph in two phases. First the records are parsed in stream order up to
 * the end marker, and each object, array or string is stored under its id with its references left
 * as ids. Then Resolve starts at the root id and turns the stored nodes into shared values, so a
 * reference may point to a record that comes later in the stream. Libraries and class layouts, in
 * contrast, are looked up at once and must come before their use. Limits on nesting and on the
 * total number of members and elements hold throughout, and malformed input ends in a FormatError.
 */
#include "nrbf/graph_reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "nrbf/record_type.h"

namespace tavimo::nrbf {
namespace {

// A member or element before references are resolved: a value, or the id of a record.
struct Ref {
    int32_t id;
};
using Slot = std::variant<Value, Ref>;

// One slot per member, in the order of the names and types in info, which objects of the same
// class share.
struct ObjectNode {
    std::shared_ptr<const ClassInfo> info;
    std::vector<Slot> slots;
};
// The slots are one flat list whatever the rank; their number is the product of the lengths.
struct ArrayNode {
    MemberType element_type;
    std::vector<int32_t> lengths;
    std::vector<int32_t> lower_bounds;
    std::vector<Slot> slots;
};
using Node = std::variant<std::string, ObjectNode, ArrayNode>;

// Good for one graph: the maps and the budget are filled as it reads and are never reset. It keeps
// references to the input and the limits, so both must outlive it.
class Reader {
public:
    Reader(ByteInput& input, const ReadLimits& limits) : in_(input), limits_(limits) {}

    // Checks the header, collects records until MessageEnd and only then resolves the root.
    // Records that the root does not reach are parsed and checked but do not appear in the result.
    Value Read() {
        const uint64_t start = in_.Position();
        if (U8() != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            Fail(start, "not an object graph: the header record is missing");
        }
        const int32_t root = I32();
        I32(); // header id, unused by the format
        const int32_t major = I32();
        const int32_t minor = I32();
        if (major != 1 || minor != 0)
            Fail(start, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        while (true) {
            // The offset is taken before the type byte, so errors about a record point to its
            // start.
            const uint64_t at = in_.Position();
            const auto type = static_cast<RecordType>(U8());
            if (type == RecordType::MessageEnd) break;
            // The returned id is not needed here, as the record has already been stored in its
            // map.
            ReadRecord(type, at, 0);
        }
        return Resolve(root, 0);
    }

private:
    [[noreturn]] void Fail(uint64_t at, const std::string& what) const {
        throw FormatError(what + " at offset " + std::to_string(at));
    }

    uint8_t U8() { return *in_.Take(1); }
    template <typename T> T Fixed() {
        // Copying the bytes avoids an unaligned read. They are taken in host order, which gives
        // the right number on a little-endian machine, as the format is little-endian.
        T value;
        std::memcpy(&value, in_.Take(sizeof(T)), sizeof(T));
        return value;
    }
    int32_t I32() { return Fixed<int32_t>(); }

    // Refuses negative numbers, so callers can widen the result to uint64_t without it turning
    // into a huge value.
    int32_t Count(const char* what) {
        const uint64_t at = in_.Position();
        const int32_t count = I32();
        if (count < 0) Fail(at, std::string("negative ") + what);
        return count;
    }

    // The length comes first, seven bits per byte with the lowest group first, and the high bit
    // says that another byte follows. The bytes AC 02 give 0x2C | 2 << 7 = 300.
    std::string String() {
        const uint64_t at = in_.Position();
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) Fail(at, "string length is not a valid 7-bit encoded number");
            const uint8_t byte = U8();
            // A fifth byte above 7 would carry bits past the 31 a length may have.
            if (shift == 28 && byte > 0x07) Fail(at, "string length is not a valid 7-bit encoded number");
            length |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        // Comparing with what remains before the string is built means that a false length cannot
        // cause a large allocation.
        if (length > 0x7FFFFFFF || length > in_.Remaining()) {
            Fail(at, "string of " + std::to_string(length) + " bytes runs past the end of data");
        }
        const auto* bytes = reinterpret_cast<const char*>(in_.Take(length));
        return std::string(bytes, length);
    }

    // Charges members and elements of the whole graph to one limit. used_elements_ never exceeds
    // the maximum, so the subtraction cannot wrap, whereas adding count first might. With a
    // maximum of 10 and 7 used, 3 more pass and 4 fail.
    void Budget(uint64_t count) {
        if (count > limits_.max_elements - used_elements_) {
            Fail(in_.Position(),
                 "graph has more than " + std::to_string(limits_.max_elements) + " members and elements");
        }
        used_elements_ += count;
    }

    // Null and String have codes but are never the type of a primitive value.
    PrimitiveType ReadPrimitiveType() {
        const uint64_t at = in_.Position();
        const uint8_t code = U8();
        if (code < 1 || code > 16 || code == 4) Fail(at, "unknown primitive type " + std::to_string(code));
        return static_cast<PrimitiveType>(code);
    }

    // Characters are stored as UTF-8 without a length, so the lead byte decides how many bytes to
    // read. For E2 82 AC, extra is 2 and the mask 0x0F keeps 2; adding six bits twice gives 0x82
    // and then 0x20AC.
    char32_t Char() {
        const uint64_t at = in_.Position();
        const uint8_t first = U8();
        int extra = first < 0x80           ? 0
                    : (first >> 5) == 0x6  ? 1
                    : (first >> 4) == 0xE  ? 2
                    : (first >> 3) == 0x1E ? 3
                                           : -1;
        if (extra < 0) Fail(at, "malformed UTF-8 character");
        char32_t code = extra == 0 ? first : first & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            const uint8_t next = U8();
            if ((next & 0xC0) != 0x80) Fail(at, "malformed UTF-8 character");
            code = (code << 6) | (next & 0x3F);
        }
        return code;
    }

    Value Primitive(PrimitiveType type) {
        switch (type) {
        case PrimitiveType::Boolean:
            // A byte other than 0 counts as true.
            return U8() != 0;
        case PrimitiveType::Byte:
            return U8();
        case PrimitiveType::SByte:
            return static_cast<int8_t>(U8());
        case PrimitiveType::Char:
            return Char();
        case PrimitiveType::Decimal:
            // The format stores a decimal as a length-prefixed string, and the text is kept as it
            // stands.
            return Decimal{String()};
        case PrimitiveType::Double:
            return Fixed<double>();
        case PrimitiveType::Int16:
            return Fixed<int16_t>();
        case PrimitiveType::Int32:
            return Fixed<int32_t>();
        case PrimitiveType::Int64:
            return Fixed<int64_t>();
        case PrimitiveType::Single:
            return Fixed<float>();
        case PrimitiveType::TimeSpan:
            return TimeSpan{Fixed<int64_t>()};
        case PrimitiveType::DateTime: {
            // The top two bits hold the kind, 0 to 3, and the mask keeps the ticks below them.
            const auto raw = Fixed<uint64_t>();
            return DateTime{static_cast<int64_t>(raw & kDateTimeTicksMask),
                            static_cast<DateTimeKind>(raw >> 62)};
        }
        case PrimitiveType::UInt16:
            return Fixed<uint16_t>();
        case PrimitiveType::UInt32:
            return Fixed<uint32_t>();
        case PrimitiveType::UInt64:
            return Fixed<uint64_t>();
        case PrimitiveType::Null:
            return Null{};
        case PrimitiveType::String:
            return String();
        }
        Fail(in_.Position(), "unknown primitive type");
    }

    // The fewest bytes a value of the type can take, used to reject impossible array lengths
    // early. Char and Decimal vary in size: a character has at least one byte, and a decimal at
    // least the byte of its length.
    static size_t PrimitiveWidth(PrimitiveType type) {
        switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        default:
            return 8;
        }
    }

    // Id 0 is refused because ReadRecord returns 0 to mean that no object was defined. Negative
    // ids are allowed; ReadClass takes them as the mark of a value type.
    void Define(int32_t id, Node node, uint64_t at) {
        if (id == 0) Fail(at, "object id 0 is not allowed");
        if (!nodes_.emplace(id, std::move(node)).second)
            Fail(at, "object id " + std::to_string(id) + " is defined twice");
    }

    void ReadLibrary(uint64_t at) {
        const int32_t id = I32();
        std::string name = String();
        if (!libraries_.emplace(id, std::move(name)).second)
            Fail(at, "library id " + std::to_string(id) + " is defined twice");
    }

    // Works only for libraries already read, so a library record has to precede the first class or
    // member type that names it.
    const std::string& Library(int32_t id, uint64_t at) {
        auto found = libraries_.find(id);
        if (found == libraries_.end()) Fail(at, "reference to undefined library id " + std::to_string(id));
        return found->second;
    }

    // Reads what follows a type code: a primitive code, a class name, or a class name and library
    // id. The other types have nothing more in the stream, and reading anything for them would
    // shift all that comes after.
    MemberType AdditionalInfo(BinaryType binary, uint64_t at) {
        MemberType type;
        type.binary = binary;
        switch (binary) {
        case BinaryType::Primitive:
            type.primitive = ReadPrimitiveType();
            break;
        case BinaryType::PrimitiveArray:
            type.primitive = ReadPrimitiveType();
            break;
        case BinaryType::SystemClass:
            type.class_name = String();
            break;
        case BinaryType::Class:
            type.class_name = String();
            type.library = Library(I32(), at);
            break;
        default:
            break;
        }
        if ((binary == BinaryType::Primitive || binary == BinaryType::PrimitiveArray) &&
            type.primitive == PrimitiveType::Null) {
            Fail(at, "primitive member of type Null");
        }
        return type;
    }

    BinaryType ReadBinaryType() {
        const uint64_t at = in_.Position();
        const uint8_t code = U8();
        if (code > 7) Fail(at, "unknown member type " + std::to_string(code));
        return static_cast<BinaryType>(code);
    }

    // The class part of a class record, after its object id.
    std::shared_ptr<ClassInfo> ClassHeader(uint64_t at, bool with_types) {
        auto info = std::make_shared<ClassInfo>();
        info->name = String();
        const int32_t count = Count("member count");
        // Each name takes at least its length byte, so there cannot be more members than bytes
        // left. The test comes before the reserve, which would otherwise trust the count.
        if (static_cast<uint64_t>(count) > in_.Remaining())
            Fail(at, "member count runs past the end of data");
        Budget(count);
        info->member_names.reserve(count);
        for (int32_t i = 0; i < count; ++i)
            info->member_names.push_back(String());
        if (with_types) {
            // The stream holds all the type codes first and then the additional data of all
            // members, so the two loops cannot be merged.
            std::vector<BinaryType> binaries;
            binaries.reserve(count);
            for (int32_t i = 0; i < count; ++i)
                binaries.push_back(ReadBinaryType());
            for (int32_t i = 0; i < count; ++i)
                info->member_types.push_back(AdditionalInfo(binaries[i], at));
        } else {
            // Without type information each member is read as a full record, which is how ReadSlot
            // treats the Object type.
            info->member_types.assign(count, MemberType::AnyObject());
        }
        return info;
    }

    // Reads the layout, or finds the one of an earlier record, and then one value per member.
    // Nested records are read and defined on the way, before the object that contains them.
    int32_t ReadClass(RecordType type, uint64_t at, size_t depth) {
        const int32_t id = I32();
        std::shared_ptr<const ClassInfo> info;
        if (type == RecordType::ClassWithId) {
            // The metadata id is the object id of an earlier class record, whose name, library and
            // member types apply here too.
            const int32_t metadata = I32();
            auto found = classes_.find(metadata);
            if (found == classes_.end())
                Fail(at, "reference to undefined class metadata id " + std::to_string(metadata));
            info = found->second;
            // A reused layout still adds a full set of members to the graph; ClassHeader has
            // charged for them only in the other branch.
            Budget(info->member_names.size());
        } else {
            const bool with_types = type == RecordType::SystemClassWithMembersAndTypes ||
                                    type == RecordType::ClassWithMembersAndTypes;
            const bool system = type == RecordType::SystemClassWithMembers ||
                                type == RecordType::SystemClassWithMembersAndTypes;
            auto fresh = ClassHeader(at, with_types);
            // The library id comes after the member types in the stream, so it can be read only
            // once ClassHeader is done.
            if (!system) fresh->library = Library(I32(), at);
            fresh->value_type = id < 0;
            // Registered before the member values are read, because an object nested in them may
            // be of the same class and refer to this id, as in a linked list.
            classes_[id] = fresh;
            info = std::move(fresh);
        }
        ObjectNode node{info, {}};
        node.slots.reserve(info->member_types.size());
        for (const MemberType& member : info->member_types)
            node.slots.push_back(ReadSlot(member, depth + 1));
        Define(id, std::move(node), at);
        return id;
    }

    // A value where a record is expected: a member that is not primitive, or an array element.
    // Null runs are returned as their length through `nulls`.
    Slot ReadRecordSlot(size_t depth, int32_t* nulls) {
        while (true) {
            const uint64_t at = in_.Position();
            const auto type = static_cast<RecordType>(U8());
            switch (type) {
            case RecordType::BinaryLibrary:
                ReadLibrary(at);
                // A library record may stand in front of the value that needs it, so the loop goes
                // on to the next record.
                continue;
            case RecordType::ObjectNull:
                return Value{Null{}};
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // Only ReadElements passes a pointer. A member holds exactly one value, so a run
                // of nulls has no meaning there.
                if (nulls == nullptr) Fail(at, "null run outside an array");
                *nulls = type == RecordType::ObjectNullMultiple256 ? U8() : Count("null count");
                return Value{Null{}};
            }
            case RecordType::MemberReference:
                // Kept as an id, since the target may not have been read yet.
                return Ref{I32()};
            case RecordType::MemberPrimitiveTyped:
                // A primitive in a slot not declared as one, such as a number in an Object member,
                // carries its own type code.
                return Primitive(ReadPrimitiveType());
            case RecordType::BinaryObjectString: {
                const int32_t id = I32();
                Define(id, String(), at);
                return Ref{id};
            }
            default: {
                // The remaining records must define an object. One that cannot, such as MessageEnd
                // in the middle of a value, fails inside ReadRecord.
                const int32_t id = ReadRecord(type, at, depth);
                if (id == 0)
                    Fail(at, "record " + std::to_string(static_cast<int>(type)) + " cannot be a value");
                return Ref{id};
            }
            }
        }
    }

    Slot ReadSlot(const MemberType& type, size_t depth) {
        // Declared primitives lie in the stream as bare bytes with no record type in front, so the
        // declaration alone decides how to read them.
        if (type.binary == BinaryType::Primitive) return Primitive(type.primitive);
        return ReadRecordSlot(depth, nullptr);
    }

    // Fills the slots until there are total of them. Primitive elements follow one another
    // directly; others are records, of which one may stand for a whole run of nulls.
    void ReadElements(ArrayNode& node, uint64_t total, size_t depth, uint64_t at) {
        const bool primitive = node.element_type.binary == BinaryType::Primitive;
        // An array of 1000 Int32 needs 4000 bytes. The test covers only primitives, because a null
        // run can fill many elements from a few bytes.
        if (primitive && total * PrimitiveWidth(node.element_type.primitive) > in_.Remaining()) {
            Fail(at, "array of " + std::to_string(total) + " elements runs past the end of data");
        }
        Budget(total);
        // The reserve is capped by the bytes left, so a large length in a short stream does not
        // claim memory at once. If null runs fill more than that, the vector grows as usual.
        node.slots.reserve(std::min<uint64_t>(total, in_.Remaining()));
        while (node.slots.size() < total) {
            if (primitive) {
                node.slots.push_back(Primitive(node.element_type.primitive));
                continue;
            }
            // ReadRecordSlot changes this only for null runs, so an ordinary value is stored once.
            // A run of 0 stores nothing and the loop reads the next record.
            int32_t nulls = 1;
            Slot slot = ReadRecordSlot(depth + 1, &nulls);
            // With 7 of 10 elements stored, a run of 3 fits and a run of 4 fails.
            if (static_cast<uint64_t>(nulls) > total - node.slots.size())
                Fail(at, "null run longer than the array");
            for (int32_t i = 0; i < nulls; ++i)
                node.slots.push_back(slot);
        }
    }

    int32_t ReadSingleArray(RecordType type, uint64_t at, size_t depth) {
        const int32_t id = I32();
        const int32_t length = Count("array length");
        ArrayNode node;
        node.lengths = {length};
        // These short records carry no bounds: they have one dimension that starts at 0.
        node.lower_bounds = {0};
        if (type == RecordType::ArraySinglePrimitive) {
            node.element_type = MemberType::Of(ReadPrimitiveType());
        } else if (type == RecordType::ArraySingleString) {
            node.element_type = MemberType::String();
        } else {
            node.element_type = MemberType::AnyObject();
        }
        ReadElements(node, static_cast<uint64_t>(length), depth, at);
        Define(id, std::move(node), at);
        return id;
    }

    // The general array record. Its fields follow in a fixed order: shape, rank, all lengths,
    // lower bounds if the shape has them, the element type and then the elements.
    int32_t ReadBinaryArray(uint64_t at, size_t depth) {
        const int32_t id = I32();
        const uint8_t shape = U8();
        if (shape > 5) Fail(at, "unknown array shape " + std::to_string(shape));
        const int32_t rank = Count("array rank");
        if (rank < 1 || rank > 32) Fail(at, "array rank " + std::to_string(rank) + " out of range");
        ArrayNode node;
        uint64_t total = 1;
        for (int32_t i = 0; i < rank; ++i) {
            node.lengths.push_back(Count("array length"));
            total *= static_cast<uint64_t>(node.lengths.back());
            // Tested after each factor, so the product is known to be within the limit before the
            // next length multiplies it. Lengths 3 and 4 give 12 elements.
            if (total > limits_.max_elements) Fail(at, "array too large");
        }
        // Shapes 3 to 5 are the variants of 0 to 2 with a lower bound per dimension. For the
        // others no bounds are in the stream, and reading them would swallow the element type.
        const bool offsets = shape >= 3;
        for (int32_t i = 0; i < rank; ++i)
            node.lower_bounds.push_back(offsets ? I32() : 0);
        node.element_type = AdditionalInfo(ReadBinaryType(), at);
        ReadElements(node, total, depth, at);
        Define(id, std::move(node), at);
        return id;
    }

    // Reads a record that defines something; returns its object id (0 for a library).
    int32_t ReadRecord(RecordType type, uint64_t at, size_t depth) {
        // Records nested in members and elements come back here through ReadRecordSlot, so this
        // test bounds the recursion while parsing; Resolve has its own.
        if (depth > limits_.max_depth)
            Fail(at, "records nested deeper than " + std::to_string(limits_.max_depth));
        switch (type) {
        case RecordType::BinaryLibrary:
            ReadLibrary(at);
            return 0;
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
            return ReadClass(type, at, depth);
        case RecordType::BinaryObjectString: {
            const int32_t id = I32();
            Define(id, String(), at);
            return id;
        }
        case RecordType::BinaryArray:
            return ReadBinaryArray(at, depth);
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
            return ReadSingleArray(type, at, depth);
        default:
            Fail(at, "unexpected record type " + std::to_string(static_cast<int>(type)));
        }
    }

    Value ResolveSlot(const Slot& slot, size_t depth) {
        if (const auto* ref = std::get_if<Ref>(&slot)) return Resolve(ref->id, depth + 1);
        return std::get<Value>(slot);
    }

    // Builds the value for an id, resolving what it refers to first. nodes_ is not changed in this
    // phase, so found stays valid across the recursive calls.
    Value Resolve(int32_t id, size_t depth) {
        if (depth > limits_.max_depth)
            throw FormatError("references nested deeper than " + std::to_string(limits_.max_depth));
        auto found = nodes_.find(id);
        if (found == nodes_.end())
            throw FormatError("reference to undefined object id " + std::to_string(id));
        // Strings are plain values that refer to nothing, so they need neither the cache nor the
        // cycle check.
        if (auto* text = std::get_if<std::string>(&found->second)) return *text;
        // Objects and arrays are built once. Later references get the same shared pointer, which
        // keeps shared objects shared and avoids repeating the work.
        if (auto done = resolved_.find(id); done != resolved_.end()) return done->second;
        // An id still in the set is being built further up the call chain. If 1 refers to 2 and 2
        // back to 1, the second visit to 1 ends here instead of recursing on.
        if (!visiting_.insert(id).second) {
            throw FormatError("object id " + std::to_string(id) + " is part of a reference cycle");
        }
        Value result;
        if (auto* object = std::get_if<ObjectNode>(&found->second)) {
            std::vector<Value> values;
            values.reserve(object->slots.size());
            for (const Slot& slot : object->slots)
                values.push_back(ResolveSlot(slot, depth));
            result = std::make_shared<Object>(object->info, std::move(values));
        } else {
            auto& array = std::get<ArrayNode>(found->second);
            std::vector<Value> values;
            values.reserve(array.slots.size());
            for (const Slot& slot : array.slots)
                values.push_back(ResolveSlot(slot, depth));
            result = std::make_shared<Array>(array.element_type, array.lengths, array.lower_bounds,
                                             std::move(values));
        }
        // The id leaves the set once its value is complete, so another reference from elsewhere is
        // not mistaken for a cycle.
        visiting_.erase(id);
        resolved_.emplace(id, result);
        return result;
    }

    ByteInput& in_;
    const ReadLimits& limits_;
    // Never above limits_.max_elements; Budget relies on this.
    uint64_t used_elements_ = 0;
    // Objects, arrays and strings by id, with references still unresolved. Filled while parsing
    // and only read afterwards.
    std::unordered_map<int32_t, Node> nodes_;
    std::unordered_map<int32_t, std::string> libraries_;
    // Layouts by the id of the class record that introduced them, for ClassWithId to reuse.
    std::unordered_map<int32_t, std::shared_ptr<const ClassInfo>> classes_;
    std::unordered_map<int32_t, Value> resolved_;
    // The ids on the current path of Resolve, not all those ever seen.
    std::unordered_set<int32_t> visiting_;
};

} // namespace

Value ReadGraph(ByteInput& input, const ReadLimits& limits) {
    return Reader(input, limits).Read();
}

// Strings and numbers are copied out while reading, so the returned graph does not point into
// bytes and may outlive them.
Value ReadGraph(std::span<const uint8_t> bytes, const ReadLimits& limits) {
    SpanInput input(bytes);
    return ReadGraph(input, limits);
}

} // namespace tavimo::nrbf
