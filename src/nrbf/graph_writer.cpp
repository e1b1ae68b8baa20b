/*
 * Turns a graph of values into one byte string, appending record after record to a single buffer.
 * Objects and arrays that are referenced go through a queue: the first meeting hands out an id and
 * queues the value, the place that refers to it writes only the id, and the main loop writes
 * queued values until none are left. Strings, boxed primitives and value-type objects are written
 * on the spot. One counter numbers everything, and tables of the objects, libraries and classes
 * already met let later records refer back to them. A library record has to be in the buffer
 * before the first byte of the record that uses its id.
 */
#include "nrbf/graph_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "nrbf/record_type.h"

namespace tavimo::nrbf {
namespace {

// Holds the state of one graph. Write moves the buffer out and leaves the counter and tables
// filled, so each graph needs a new Writer.
class Writer {
public:
    std::string Write(const Value& root) {
        // The header is the code and four 32-bit fields: root id, header id, major and minor
        // version. The root id can be written as 1 in advance because the root is the first to
        // take a number from next_id_.
        Byte(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
        I32(1);
        I32(-1);
        I32(1);
        I32(0);
        if (std::holds_alternative<ObjectPtr>(root) || std::holds_alternative<ArrayPtr>(root)) {
            // Used here for its side effect: it queues the root, so the loop below writes it
            // first. A value-type root takes this path too and gets a positive id.
            IdOf(root);
        } else if (std::holds_alternative<std::string>(root)) {
            // A string root needs no queue. For "hi" the whole output is 26 bytes: 17 of header, 8
            // for this record (code, id, length byte, two characters) and the end code.
            Byte(static_cast<uint8_t>(RecordType::BinaryObjectString));
            I32(NextId());
            String(std::get<std::string>(root));
        } else {
            throw std::invalid_argument("the root of a graph must be an object, an array or a string");
        }
        // Writing a value may queue more, so the queue is tested again on each pass. As references
        // are only queued and not followed, a long chain of them does not deepen the stack, and a
        // cycle ends because a known object is not queued twice.
        while (!pending_.empty()) {
            // Copied out before the pop, which destroys the queue's own entry.
            auto [id, value] = pending_.front();
            pending_.pop_front();
            WriteReferenced(id, value);
        }
        Byte(static_cast<uint8_t>(RecordType::MessageEnd));
        return std::move(out_);
    }

private:
    void Byte(uint8_t value) { out_.push_back(static_cast<char>(value)); }
    // Copies the value's bytes as they lie in memory, so the little-endian layout of the format
    // relies on a little-endian host.
    template <typename T> void Fixed(T value) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out_.append(bytes, sizeof(T));
    }
    void I32(int32_t value) { Fixed(value); }
    // Writes the length in bytes, seven bits at a time with the lowest first, and the high bit set
    // while more follow. A length of 300 (0x12C) becomes AC 02. The loop tests at its end so that
    // an empty string still gets its one zero byte.
    void String(const std::string& text) {
        if (text.size() > 0x7FFFFFFF) throw std::invalid_argument("string too long for the format");
        auto length = static_cast<uint32_t>(text.size());
        do {
            uint8_t byte = length & 0x7F;
            length >>= 7;
            if (length != 0) byte |= 0x80;
            Byte(byte);
        } while (length != 0);
        out_ += text;
    }
    int32_t NextId() { return next_id_++; }

    // UTF-8, so the width depends on the code: U+20AC takes the three-byte branch and becomes E2
    // 82 AC.
    void Char(char32_t code) {
        if (code < 0x80) {
            Byte(static_cast<uint8_t>(code));
        } else if (code < 0x800) {
            Byte(0xC0 | (code >> 6));
            Byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            Byte(0xE0 | (code >> 12));
            Byte(0x80 | ((code >> 6) & 0x3F));
            Byte(0x80 | (code & 0x3F));
        } else {
            Byte(0xF0 | (code >> 18));
            Byte(0x80 | ((code >> 12) & 0x3F));
            Byte(0x80 | ((code >> 6) & 0x3F));
            Byte(0x80 | (code & 0x3F));
        }
    }

    void Primitive(PrimitiveType type, const Value& value) {
        // Checked before a byte goes out: the value carries no type of its own in the output, so a
        // reader would take a different width and lose its place.
        if (PrimitiveTypeOf(value) != type) {
            throw std::invalid_argument(std::string("value does not fit primitive type ") +
                                        PrimitiveTypeName(type));
        }
        std::visit(
            [this](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // bool and char32_t count as arithmetic too, so they are picked out before the
                // general branch, where a char32_t would go out as four raw bytes.
                if constexpr (std::is_same_v<T, bool>) {
                    Byte(v ? 1 : 0);
                } else if constexpr (std::is_same_v<T, char32_t>) {
                    Char(v);
                } else if constexpr (std::is_same_v<T, Decimal>) {
                    String(v.text);
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    // The mask clears the two top bits of the ticks so that they cannot mix with
                    // the kind. Kind 1 sets bit 62 and kind 2 sets bit 63.
                    Fixed((static_cast<uint64_t>(v.ticks) & kDateTimeTicksMask) |
                          (static_cast<uint64_t>(v.kind) << 62));
                } else if constexpr (std::is_same_v<T, TimeSpan>) {
                    Fixed(v.ticks);
                } else if constexpr (std::is_arithmetic_v<T>) {
                    Fixed(v);
                }
            },
            value);
    }

    // May append a whole library record, so it must be called between records, never after a
    // record's code has been written.
    int32_t Library(const std::string& name) {
        auto found = libraries_.find(name);
        if (found != libraries_.end()) return found->second;
        const int32_t id = NextId();
        Byte(static_cast<uint8_t>(RecordType::BinaryLibrary));
        I32(id);
        String(name);
        libraries_.emplace(name, id);
        return id;
    }

    // The id of a referenced object or array; queues it for writing when first met.
    int32_t IdOf(const Value& value) {
        const void* key = std::holds_alternative<ObjectPtr>(value)
                              ? static_cast<const void*>(std::get<ObjectPtr>(value).get())
                              : static_cast<const void*>(std::get<ArrayPtr>(value).get());
        // An empty pointer is refused here, whether it is the root, a member or an element; an
        // absent value has to be given as Null.
        if (key == nullptr) throw std::invalid_argument("graph holds an empty object pointer");
        auto found = ids_.find(key);
        if (found != ids_.end()) return found->second;
        const int32_t id = NextId();
        // Entered before the object is written, so a reference back to it from its own members
        // finds this id.
        ids_.emplace(key, id);
        pending_.emplace_back(id, value);
        return id;
    }

    void WriteReferenced(int32_t id, const Value& value) {
        if (const auto* object = std::get_if<ObjectPtr>(&value)) {
            WriteObject(id, **object);
        } else {
            WriteArray(id, *std::get<ArrayPtr>(value));
        }
    }

    void WriteObject(int32_t id, const Object& object) {
        const ClassInfo& info = object.info();
        // The line break keeps name and library apart, so "A" with "BC" and "AB" with "C" get
        // different keys.
        auto known = classes_.find(info.name + '\n' + info.library);
        // The name alone is not enough: a class of the same name with other members gets a full
        // record again, and that one replaces the entry.
        if (known != classes_.end() && *known->second.first == info) {
            Byte(static_cast<uint8_t>(RecordType::ClassWithId));
            I32(id);
            // The id of the object whose record carried the class's metadata, not an id of the
            // class itself.
            I32(known->second.second);
        } else {
            // Libraries are defined before the record that names them.
            std::map<std::string, int32_t> member_libraries;
            for (const MemberType& type : info.member_types) {
                if (type.binary == BinaryType::Class) member_libraries[type.library] = Library(type.library);
            }
            // The 0 only fills the variable; a class without a library uses the system record,
            // which has no library field.
            const int32_t library = info.library.empty() ? 0 : Library(info.library);
            Byte(static_cast<uint8_t>(info.library.empty() ? RecordType::SystemClassWithMembersAndTypes
                                                           : RecordType::ClassWithMembersAndTypes));
            I32(id);
            String(info.name);
            I32(static_cast<int32_t>(info.member_names.size()));
            for (const std::string& name : info.member_names)
                String(name);
            // The type codes of all members come first, then the extra details of those members
            // that have any, both in member order.
            for (const MemberType& type : info.member_types)
                Byte(static_cast<uint8_t>(type.binary));
            for (const MemberType& type : info.member_types)
                AdditionalInfo(type, member_libraries);
            if (!info.library.empty()) I32(library);
            // Registered before the members are written, so an inline value of the same class
            // further down can already refer to it. Only the address of the ClassInfo is kept, so
            // it has to outlive the writer.
            classes_[info.name + '\n' + info.library] = {&info, id};
        }
        // Values are matched to types by position, so both must be in the same order.
        for (size_t i = 0; i < info.member_types.size(); ++i)
            Member(info.member_types[i], object.values()[i]);
    }

    void AdditionalInfo(const MemberType& type, const std::map<std::string, int32_t>& libraries) {
        switch (type.binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            Byte(static_cast<uint8_t>(type.primitive));
            break;
        case BinaryType::SystemClass:
            String(type.class_name);
            break;
        case BinaryType::Class:
            String(type.class_name);
            // Only looks the id up, as a library record cannot start in the middle of this one;
            // the caller must have put every library named by a Class type into the map.
            I32(libraries.at(type.library));
            break;
        default:
            break;
        }
    }

    void Member(const MemberType& type, const Value& value) {
        if (type.binary == BinaryType::Primitive) {
            // No record code here: the class record has already given the type.
            Primitive(type.primitive, value);
        } else {
            Record(value);
        }
    }

    // A non-primitive member or element: inline when it is a string, a boxed primitive or a value
    // type, else a reference to a record written later.
    void Record(const Value& value) {
        if (std::holds_alternative<Null>(value)) {
            Byte(static_cast<uint8_t>(RecordType::ObjectNull));
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            Byte(static_cast<uint8_t>(RecordType::BinaryObjectString));
            // Each string takes a new id, and equal texts are written again each time.
            I32(NextId());
            String(*text);
        } else if (const auto* object = std::get_if<ObjectPtr>(&value);
                   object && *object && (*object)->info().value_type) {
            // The number still comes from the shared counter, so its magnitude is unique too. The
            // object is not entered in ids_, so one shared by two members is written out twice.
            WriteObject(-NextId(), **object); // the platform marks inline value types by negative ids
        } else if (std::holds_alternative<ObjectPtr>(value) || std::holds_alternative<ArrayPtr>(value)) {
            Byte(static_cast<uint8_t>(RecordType::MemberReference));
            I32(IdOf(value));
        } else {
            // The declared type does not tell which primitive this is, so its code goes along: a
            // boxed Int32 of 5 is 08 08 05 00 00 00.
            Byte(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
            Byte(static_cast<uint8_t>(PrimitiveTypeOf(value)));
            Primitive(PrimitiveTypeOf(value), value);
        }
    }

    // Folds runs of nulls into one record: three become 0D 03, and 256, too many for a one-byte
    // count, become 0E 00 01 00 00.
    void Elements(const std::vector<Value>& elements) {
        for (size_t i = 0; i < elements.size();) {
            size_t nulls = 0;
            while (i + nulls < elements.size() && std::holds_alternative<Null>(elements[i + nulls]))
                ++nulls;
            if (nulls == 0) {
                Record(elements[i++]);
            } else if (nulls == 1) {
                Byte(static_cast<uint8_t>(RecordType::ObjectNull));
            } else if (nulls < 256) {
                Byte(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
                Byte(static_cast<uint8_t>(nulls));
            } else {
                Byte(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
                I32(static_cast<int32_t>(nulls));
            }
            // Adds nothing after an ordinary element, which has already moved i on.
            i += nulls;
        }
    }

    void WriteArray(int32_t id, const Array& array) {
        const MemberType& element = array.element_type();
        // Lengths {2, 3} need six elements, and one zero length needs none. Readers learn the
        // element count from the lengths alone, so a mismatch would shift whatever follows.
        uint64_t total = 1;
        for (int32_t length : array.lengths()) {
            if (length < 0) throw std::invalid_argument("negative array length");
            total *= static_cast<uint64_t>(length);
        }
        if (total != array.elements().size())
            throw std::invalid_argument("array lengths do not match its elements");
        const bool simple = array.IsSimple();
        // The short records hold one length and no shape or bounds. Element types that need
        // further details, such as a class name, take the general record even in one dimension.
        if (simple && (element.binary == BinaryType::Primitive || element.binary == BinaryType::String ||
                       element.binary == BinaryType::Object)) {
            const RecordType type = element.binary == BinaryType::Primitive ? RecordType::ArraySinglePrimitive
                                    : element.binary == BinaryType::String  ? RecordType::ArraySingleString
                                                                            : RecordType::ArraySingleObject;
            Byte(static_cast<uint8_t>(type));
            I32(id);
            I32(array.lengths()[0]);
            if (type == RecordType::ArraySinglePrimitive) Byte(static_cast<uint8_t>(element.primitive));
        } else {
            std::map<std::string, int32_t> libraries;
            if (element.binary == BinaryType::Class) libraries[element.library] = Library(element.library);
            // One bound other than zero makes the record carry the bounds of every dimension:
            // lengths {2, 3} with bounds {0, 1} give RectangularOffset and write both bounds.
            const bool offsets = std::any_of(array.lower_bounds().begin(), array.lower_bounds().end(),
                                             [](int32_t bound) { return bound != 0; });
            const bool rectangular = array.lengths().size() > 1;
            const BinaryArrayType shape =
                rectangular ? (offsets ? BinaryArrayType::RectangularOffset : BinaryArrayType::Rectangular)
                            : (offsets ? BinaryArrayType::SingleOffset : BinaryArrayType::Single);
            Byte(static_cast<uint8_t>(RecordType::BinaryArray));
            I32(id);
            Byte(static_cast<uint8_t>(shape));
            I32(static_cast<int32_t>(array.lengths().size()));
            for (int32_t length : array.lengths())
                I32(length);
            if (offsets) {
                for (int32_t bound : array.lower_bounds())
                    I32(bound);
            }
            Byte(static_cast<uint8_t>(element.binary));
            AdditionalInfo(element, libraries);
        }
        // Primitive elements stand back to back without record codes, so a null among them has no
        // encoding.
        if (element.binary == BinaryType::Primitive) {
            for (const Value& value : array.elements())
                Primitive(element.primitive, value);
        } else {
            Elements(array.elements());
        }
    }

    std::string out_;
    // Shared by objects, arrays, strings and libraries, so no two of them get the same number.
    int32_t next_id_ = 1;
    std::deque<std::pair<int32_t, Value>> pending_;
    // Keyed by address: two equal but separate objects stay separate in the output.
    std::unordered_map<const void*, int32_t> ids_;
    std::unordered_map<std::string, int32_t> libraries_;
    std::unordered_map<std::string, std::pair<const ClassInfo*, int32_t>> classes_;
};

} // namespace

std::string WriteGraph(const Value& root) {
    return Writer().Write(root);
}

} // namespace tavimo::nrbf
