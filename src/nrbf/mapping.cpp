/*
 * Builds class descriptions, records and enum values for writing, and takes values apart again
 * with checks on reading. The typed readers go through one template that throws FormatError when a
 * value holds another type, and the record view finds a member by name and hands it to those
 * readers. Results given by reference, and the view itself, point into the caller's graph and are
 * good only while it lives. The library name is the one piece of shared state and is guarded by a
 * mutex.
 */
#include "nrbf/mapping.h"

#include <mutex>

#include "nrbf/format_error.h"

namespace tavimo::nrbf {

const char* const kDefaultRecordLibrary = "Tavimo, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

namespace {

// Mutex and setting are local statics, built on first use, so they also work when called during
// the start-up of other globals.
std::mutex& LibraryMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out the bare string; callers must hold LibraryMutex while they use it.
std::string& LibrarySetting() {
    static std::string library = kDefaultRecordLibrary;
    return library;
}

const char* KindName(const Value& value) {
    if (std::holds_alternative<Null>(value)) return "null";
    if (std::holds_alternative<std::string>(value)) return "String";
    if (std::holds_alternative<ObjectPtr>(value)) return "record";
    if (std::holds_alternative<ArrayPtr>(value)) return "array";
    return PrimitiveTypeName(PrimitiveTypeOf(value));
}

// The type must match exactly, with no widening: an int32_t is refused where an int64_t is wanted.
template <typename T> const T& Expect(const Value& value, const char* wanted) {
    const T* found = std::get_if<T>(&value);
    if (found == nullptr) throw FormatError(std::string("expected ") + wanted + ", found " + KindName(value));
    return *found;
}

} // namespace

// Returns a copy, made while the lock is still held, so a later change does not touch it.
std::string RecordLibrary() {
    std::lock_guard lock(LibraryMutex());
    return LibrarySetting();
}

void SetRecordLibrary(std::string library) {
    std::lock_guard lock(LibraryMutex());
    LibrarySetting() = std::move(library);
}

std::shared_ptr<const ClassInfo> MakeClass(std::string name, std::string library,
                                           std::vector<std::pair<std::string, MemberType>> members,
                                           bool value_type) {
    auto info = std::make_shared<ClassInfo>();
    info->name = std::move(name);
    info->library = std::move(library);
    info->value_type = value_type;
    // The names and types are parallel lists: entry i of both describes member i. The strings are
    // moved out of the by-value parameter.
    for (auto& [member, type] : members) {
        info->member_names.push_back(std::move(member));
        info->member_types.push_back(std::move(type));
    }
    return info;
}

// The values must be in the order of the class's members, as they are matched by position.
ObjectPtr MakeObject(std::shared_ptr<const ClassInfo> info, std::vector<Value> values) {
    return std::make_shared<Object>(std::move(info), std::move(values));
}

// Builds a new ClassInfo on each call. The writer compares classes by content, so many values of
// one enum still share one class record.
Value MakeEnum(const std::string& enum_name, const std::string& library, int32_t value) {
    return MakeObject(
        MakeClass(enum_name, library, {{"value__", MemberType::Of(PrimitiveType::Int32)}}, true), {value});
}

// Takes a bare Int32 as well as an enum record, and does not check the enum's class name.
int32_t EnumValue(const Value& value) {
    if (const auto* number = std::get_if<int32_t>(&value)) return *number;
    return RecordView(value).Int32("value__");
}

const std::string& AsString(const Value& value) {
    return Expect<std::string>(value, "String");
}
float AsFloat(const Value& value) {
    return Expect<float>(value, "Single");
}
int32_t AsInt32(const Value& value) {
    return Expect<int32_t>(value, "Int32");
}
int64_t AsInt64(const Value& value) {
    return Expect<int64_t>(value, "Int64");
}
bool AsBool(const Value& value) {
    return Expect<bool>(value, "Boolean");
}
DateTime AsDateTime(const Value& value) {
    return Expect<DateTime>(value, "DateTime");
}

const Object& AsObject(const Value& value) {
    const ObjectPtr& object = Expect<ObjectPtr>(value, "a record");
    // Separate from Null, which is another alternative of the value and has already failed in
    // Expect.
    if (!object) throw FormatError("expected a record, found an empty pointer");
    return *object;
}

const Array& AsArray(const Value& value) {
    const ArrayPtr& array = Expect<ArrayPtr>(value, "an array");
    if (!array) throw FormatError("expected an array, found an empty pointer");
    return *array;
}

bool IsNull(const Value& value) {
    return std::holds_alternative<Null>(value);
}

// AsObject rejects anything but a filled record, so object_ is never null. The view does not own
// the object.
RecordView::RecordView(const Value& value, std::string_view class_name) : object_(&AsObject(value)) {
    if (!class_name.empty() && object_->info().name != class_name) {
        throw FormatError("expected a record of class " + std::string(class_name) + ", found " +
                          object_->info().name);
    }
}

// A missing member throws, while one that is present but null is returned as it is, so optional
// members can be tested with IsNull.
const Value& RecordView::operator[](std::string_view member) const {
    const Value* value = object_->Find(member);
    if (value == nullptr) {
        throw FormatError("record of class " + object_->info().name + " has no member " +
                          std::string(member));
    }
    return *value;
}

} // namespace tavimo::nrbf
