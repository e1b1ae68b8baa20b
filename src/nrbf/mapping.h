#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nrbf/value.h"

namespace tavimo::nrbf {

// The library under which the app's record classes are written. A setting, read once at start-up
// before any thread runs; readers accept any library name.
std::string RecordLibrary();
void SetRecordLibrary(std::string library);
extern const char* const kDefaultRecordLibrary;

// Describes a serializable class: name, library and members in declaration order.
std::shared_ptr<const ClassInfo> MakeClass(std::string name, std::string library,
                                           std::vector<std::pair<std::string, MemberType>> members,
                                           bool value_type = false);
ObjectPtr MakeObject(std::shared_ptr<const ClassInfo> info, std::vector<Value> values);

// An enumeration value: a value-type record of the enum's class holding the underlying integer,
// declared in members as MemberType::Class(enum_name, library).
Value MakeEnum(const std::string& enum_name, const std::string& library, int32_t value);
int32_t EnumValue(const Value& value);

// Typed access to one value with a clear FormatError when it is not what the mapping expects.
const std::string& AsString(const Value& value);
float AsFloat(const Value& value);
int32_t AsInt32(const Value& value);
int64_t AsInt64(const Value& value);
bool AsBool(const Value& value);
DateTime AsDateTime(const Value& value);
const Object& AsObject(const Value& value);
const Array& AsArray(const Value& value);
bool IsNull(const Value& value);

// Reads the members of one record by name. `class_name` (when not empty) must be the record's
// class; the library is not checked.
class RecordView {
public:
    explicit RecordView(const Value& value, std::string_view class_name = {});

    const Value& operator[](std::string_view member) const;
    const std::string& String(std::string_view member) const { return AsString((*this)[member]); }
    float Float(std::string_view member) const { return AsFloat((*this)[member]); }
    int32_t Int32(std::string_view member) const { return AsInt32((*this)[member]); }
    int64_t Int64(std::string_view member) const { return AsInt64((*this)[member]); }
    bool Bool(std::string_view member) const { return AsBool((*this)[member]); }
    DateTime Time(std::string_view member) const { return AsDateTime((*this)[member]); }
    RecordView Record(std::string_view member, std::string_view class_name = {}) const {
        return RecordView((*this)[member], class_name);
    }
    const Object& object() const { return *object_; }

private:
    const Object* object_;
};

} // namespace tavimo::nrbf
