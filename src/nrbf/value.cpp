/*
 * Tells which primitive type a value holds, and builds and queries the objects and arrays of a
 * graph. The constructors compare the sizes of parallel vectors and throw std::invalid_argument on
 * a mismatch, so that Find and IsSimple can index without checks of their own. Since values() also
 * hands out a mutable vector, a caller that changes it must keep one value per member.
 */
#include "nrbf/value.h"

#include <stdexcept>

namespace tavimo::nrbf {

PrimitiveType PrimitiveTypeOf(const Value& value) {
    struct Visitor {
        PrimitiveType operator()(const Null&) const { return PrimitiveType::Null; }
        PrimitiveType operator()(bool) const { return PrimitiveType::Boolean; }
        PrimitiveType operator()(uint8_t) const { return PrimitiveType::Byte; }
        PrimitiveType operator()(int8_t) const { return PrimitiveType::SByte; }
        PrimitiveType operator()(char32_t) const { return PrimitiveType::Char; }
        PrimitiveType operator()(int16_t) const { return PrimitiveType::Int16; }
        PrimitiveType operator()(uint16_t) const { return PrimitiveType::UInt16; }
        PrimitiveType operator()(int32_t) const { return PrimitiveType::Int32; }
        PrimitiveType operator()(uint32_t) const { return PrimitiveType::UInt32; }
        PrimitiveType operator()(int64_t) const { return PrimitiveType::Int64; }
        PrimitiveType operator()(uint64_t) const { return PrimitiveType::UInt64; }
        PrimitiveType operator()(float) const { return PrimitiveType::Single; }
        PrimitiveType operator()(double) const { return PrimitiveType::Double; }
        PrimitiveType operator()(const Decimal&) const { return PrimitiveType::Decimal; }
        PrimitiveType operator()(const DateTime&) const { return PrimitiveType::DateTime; }
        PrimitiveType operator()(const TimeSpan&) const { return PrimitiveType::TimeSpan; }
        // Strings answer Null rather than PrimitiveType::String, so a caller that must tell them
        // from a real null has to look at the variant itself.
        PrimitiveType operator()(const std::string&) const { return PrimitiveType::Null; }
        PrimitiveType operator()(const ObjectPtr&) const { return PrimitiveType::Null; }
        PrimitiveType operator()(const ArrayPtr&) const { return PrimitiveType::Null; }
    };
    // The held alternative picks the overload, so a type added to Value needs one in Visitor too.
    return std::visit(Visitor{}, value);
}

const char* PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Boolean:
        return "Boolean";
    case PrimitiveType::Byte:
        return "Byte";
    case PrimitiveType::Char:
        return "Char";
    case PrimitiveType::Decimal:
        return "Decimal";
    case PrimitiveType::Double:
        return "Double";
    case PrimitiveType::Int16:
        return "Int16";
    case PrimitiveType::Int32:
        return "Int32";
    case PrimitiveType::Int64:
        return "Int64";
    case PrimitiveType::SByte:
        return "SByte";
    case PrimitiveType::Single:
        return "Single";
    case PrimitiveType::TimeSpan:
        return "TimeSpan";
    case PrimitiveType::DateTime:
        return "DateTime";
    case PrimitiveType::UInt16:
        return "UInt16";
    case PrimitiveType::UInt32:
        return "UInt32";
    case PrimitiveType::UInt64:
        return "UInt64";
    case PrimitiveType::Null:
        return "Null";
    case PrimitiveType::String:
        return "String";
    }
    // Reached when the number matches no enumerator, such as 4 cast to PrimitiveType.
    return "?";
}

Object::Object(std::shared_ptr<const ClassInfo> info, std::vector<Value> values)
    : info_(std::move(info)), values_(std::move(values)) {
    // Tests the fields because the parameters have been moved from, and null first because the
    // other tests dereference info_. Two member names need two types and two values.
    if (!info_ || values_.size() != info_->member_names.size() ||
        info_->member_names.size() != info_->member_types.size()) {
        throw std::invalid_argument("object values do not match the members of its class");
    }
}

const Value* Object::Find(std::string_view member) const {
    const auto& names = info_->member_names;
    for (size_t i = 0; i < names.size(); ++i) {
        // Names and values share an index, and the first of any repeated names wins. The pointer
        // refers into values_, so reallocating that vector invalidates it.
        if (names[i] == member) return &values_[i];
    }
    return nullptr;
}

// lengths_ is declared before elements_, so the size is read before the vector is moved away.
// Three elements give lengths {3}; none give {0}, still one dimension.
Array::Array(MemberType element_type, std::vector<Value> elements)
    : element_type_(std::move(element_type)), lengths_{static_cast<int32_t>(elements.size())},
      lower_bounds_{0}, elements_(std::move(elements)) {}

Array::Array(MemberType element_type, std::vector<int32_t> lengths, std::vector<int32_t> lower_bounds,
             std::vector<Value> elements)
    : element_type_(std::move(element_type)), lengths_(std::move(lengths)),
      lower_bounds_(std::move(lower_bounds)), elements_(std::move(elements)) {
    if (lengths_.empty() || lengths_.size() != lower_bounds_.size()) {
        throw std::invalid_argument("array needs one length and one lower bound per dimension");
    }
}

bool Array::IsSimple() const {
    // Length {5} with bound {0} is simple; bound {1} or lengths {2, 3} are not.
    return lengths_.size() == 1 && lower_bounds_[0] == 0;
}

} // namespace tavimo::nrbf
