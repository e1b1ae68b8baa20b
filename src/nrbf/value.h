#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavimo::nrbf {

// The primitive types of the format, with their wire codes.
enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// How a member or an array element is typed in a class record, with its wire codes.
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The type of one member or of the elements of an array. `primitive` is used by Primitive and
// PrimitiveArray, `class_name` by SystemClass and Class, `library` by Class only.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;
    std::string class_name;
    std::string library;

    static MemberType Of(PrimitiveType primitive) { return {BinaryType::Primitive, primitive, {}, {}}; }
    static MemberType ArrayOf(PrimitiveType primitive) {
        return {BinaryType::PrimitiveArray, primitive, {}, {}};
    }
    static MemberType String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
    static MemberType AnyObject() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
    static MemberType StringArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, {}}; }
    static MemberType ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}; }
    static MemberType SystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}};
    }
    static MemberType Class(std::string name, std::string library) {
        return {BinaryType::Class, PrimitiveType::Null, std::move(name), std::move(library)};
    }
    bool operator==(const MemberType&) const = default;
};

// A class as the format describes it: name, library (empty for the platform's own library) and
// its members in declaration order. Value types (structs, enums) are written inline where they
// are used, reference types once and referenced.
struct ClassInfo {
    std::string name;
    std::string library;
    std::vector<std::string> member_names;
    std::vector<MemberType> member_types;
    bool value_type = false;

    bool operator==(const ClassInfo&) const = default;
};

// DateTime: 100-nanosecond ticks since 0001-01-01 and the two kind bits of the format.
enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguousDst = 3 };
struct DateTime {
    int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    bool operator==(const DateTime&) const = default;
};
struct TimeSpan {
    int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};
// The format carries decimals as their invariant text.
struct Decimal {
    std::string text;
    bool operator==(const Decimal&) const = default;
};
struct Null {
    bool operator==(const Null&) const = default;
};

class Object;
class Array;
using ObjectPtr = std::shared_ptr<Object>;
using ArrayPtr = std::shared_ptr<Array>;

// One value of a graph: a primitive, a string, an object, an array or null. Objects and arrays
// are shared: a graph may reference one from several places (never in a cycle).
using Value =
    std::variant<Null, bool, uint8_t, int8_t, char32_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                 uint64_t, float, double, Decimal, DateTime, TimeSpan, std::string, ObjectPtr, ArrayPtr>;

// The primitive type of a primitive value; Null for strings, objects, arrays and null.
PrimitiveType PrimitiveTypeOf(const Value& value);
const char* PrimitiveTypeName(PrimitiveType type);

// An instance of a class: its class description and one value per member, in member order.
class Object {
public:
    Object(std::shared_ptr<const ClassInfo> info, std::vector<Value> values);

    const ClassInfo& info() const { return *info_; }
    const std::shared_ptr<const ClassInfo>& shared_info() const { return info_; }
    const std::vector<Value>& values() const { return values_; }
    std::vector<Value>& values() { return values_; }

    // The member's value, or nullptr when the class has no such member.
    const Value* Find(std::string_view member) const;

private:
    std::shared_ptr<const ClassInfo> info_;
    std::vector<Value> values_;
};

// An array: the element type, the length of each dimension (one for an ordinary array) with
// their lower bounds (all 0 for an ordinary array) and the elements in row-major order.
class Array {
public:
    Array(MemberType element_type, std::vector<Value> elements);
    Array(MemberType element_type, std::vector<int32_t> lengths, std::vector<int32_t> lower_bounds,
          std::vector<Value> elements);

    const MemberType& element_type() const { return element_type_; }
    const std::vector<int32_t>& lengths() const { return lengths_; }
    const std::vector<int32_t>& lower_bounds() const { return lower_bounds_; }
    const std::vector<Value>& elements() const { return elements_; }
    std::vector<Value>& elements() { return elements_; }
    // One dimension with lower bound 0.
    bool IsSimple() const;

private:
    MemberType element_type_;
    std::vector<int32_t> lengths_;
    std::vector<int32_t> lower_bounds_;
    std::vector<Value> elements_;
};

} // namespace tavimo::nrbf
