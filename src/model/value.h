#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/colour.h"
#include "model/date_time.h"
#include "model/enum_info.h"

namespace MERAK::Common::Model {

// Base of every shared object kept in a variable (data providers, recording results, audio clips,
// voice-print data). Typed reads find such an object by its class or any base class.
class Object {
public:
    virtual ~Object() = default;
};

using Colour = tavimo::engine::Colour;

// A value of a registered enumeration, kept with its enumeration so that it converts to its member
// name. The number need not belong to a member.
struct EnumValue {
    const EnumInfo* type = nullptr;
    std::int32_t number = 0;
    friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

using TextList = std::vector<std::string>;
using IntList = std::vector<std::int32_t>;
using TextTable = std::vector<std::vector<std::string>>; // a list of lists of text

class Value;

// A computed value: stored in a variable, every read of that variable calls the function again.
class CompositeVariable {
public:
    explicit CompositeVariable(std::function<Value()> function) : function_(std::move(function)) {}
    Value operator()() const;

private:
    std::function<Value()> function_;
};
using Composite = std::shared_ptr<const CompositeVariable>;
Composite MakeComposite(std::function<Value()> function);

// The dynamically typed value of a variable. Lists, objects and composites are shared by reference:
// copies of a Value see the same list. The empty value (a default-constructed Value) is "a value of
// no kind"; null is distinct from it and is what a variable holds after Set(key, nullptr).
class Value {
public:
    struct EmptyValue {
        friend bool operator==(EmptyValue, EmptyValue) { return true; }
    };
    struct NullValue {
        friend bool operator==(NullValue, NullValue) { return true; }
    };
    using Storage = std::variant<EmptyValue, NullValue, std::string, bool, std::int32_t, float, double,
                                 DateTime, EnumValue, std::shared_ptr<TextList>, std::shared_ptr<IntList>,
                                 std::shared_ptr<TextTable>, Colour, std::shared_ptr<Object>, Composite>;
    // In the order of Storage's alternatives.
    enum class Kind {
        Empty,
        Null,
        Text,
        Bool,
        Int32,
        Float,
        Double,
        DateTime,
        Enum,
        TextList,
        IntList,
        TextTable,
        Colour,
        Object,
        Composite
    };

    Value() = default;
    Value(std::nullptr_t) : storage_(NullValue{}) {}
    Value(std::string text) : storage_(std::move(text)) {}
    Value(std::string_view text) : storage_(std::string(text)) {}
    Value(const char* text) : storage_(text ? Storage(std::string(text)) : Storage(NullValue{})) {}
    // Any other pointer would silently become a bool.
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>) Value(T*)
    = delete;
    Value(bool value) : storage_(value) {}
    Value(std::int32_t value) : storage_(value) {}
    Value(float value) : storage_(value) {}
    Value(double value) : storage_(value) {}
    Value(DateTime value) : storage_(value) {}
    Value(EnumValue value) : storage_(value) {}
    template <RegisteredEnum E>
    Value(E value) : storage_(EnumValue{&EnumInfoOf<E>(), static_cast<std::int32_t>(value)}) {}
    Value(std::shared_ptr<TextList> list) : storage_(NotNull(std::move(list))) {}
    Value(std::shared_ptr<IntList> list) : storage_(NotNull(std::move(list))) {}
    Value(std::shared_ptr<TextTable> table) : storage_(NotNull(std::move(table))) {}
    Value(TextList list) : storage_(std::make_shared<TextList>(std::move(list))) {}
    Value(IntList list) : storage_(std::make_shared<IntList>(std::move(list))) {}
    Value(TextTable table) : storage_(std::make_shared<TextTable>(std::move(table))) {}
    Value(Colour value) : storage_(value) {}
    template <std::derived_from<Object> T>
    Value(std::shared_ptr<T> object) : storage_(NotNull(std::shared_ptr<Object>(std::move(object)))) {}
    Value(Composite composite) : storage_(NotNull(std::move(composite))) {}

    static Value Null() { return Value(nullptr); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool IsEmpty() const { return kind() == Kind::Empty; }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsComposite() const { return kind() == Kind::Composite; }
    const Storage& storage() const { return storage_; }

    // The stored alternative A (one of Storage's types), or nullptr.
    template <typename A> const A* If() const { return std::get_if<A>(&storage_); }

    // Same kind and equal; lists, objects and composites are equal only when they are the same object.
    friend bool operator==(const Value&, const Value&) = default;

private:
    // A null pointer is stored as the null value, so a shared kind always holds an object.
    template <typename P> static Storage NotNull(P pointer) {
        if (!pointer) return NullValue{};
        return Storage(std::move(pointer));
    }

    Storage storage_;
};

// Pieces of the one conversion function below; each yields no value where the conversion fails.
namespace conversion {
std::optional<std::string> ToText(const Value& value);
std::optional<bool> ToBool(const Value& value);
std::optional<std::int64_t> ToInteger(const Value& value, std::int64_t min, std::int64_t max);
std::optional<double> ToDouble(const Value& value);
std::optional<float> ToFloat(const Value& value);
std::optional<DateTime> ToDateTime(const Value& value);
std::optional<std::int32_t> ToEnumNumber(const Value& value, const EnumInfo& type);
[[noreturn]] void ThrowNoDefault(const std::type_info& type);

template <typename T> struct IsSharedPtr : std::false_type {};
template <typename T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
} // namespace conversion

template <typename T>
concept SharedObjectType =
    conversion::IsSharedPtr<T>::value && std::derived_from<typename T::element_type, Object>;

// The default value of a type: "" for text, 0, false, the zero date-time, the enumeration member
// numbered 0, a new empty list, a new default-constructed object. A class that cannot be
// default-constructed (an interface, for example) fails with the error "Cannot use type without
// default constructors: <type> Data must always be ready, which means nothing can ever be null."
template <typename T> T GetDefault() {
    if constexpr (SharedObjectType<T>) {
        using O = typename T::element_type;
        if constexpr (std::is_default_constructible_v<O> && !std::is_abstract_v<O>) {
            return std::make_shared<O>();
        } else {
            conversion::ThrowNoDefault(typeid(O));
        }
    } else if constexpr (std::is_same_v<T, std::shared_ptr<TextList>> ||
                         std::is_same_v<T, std::shared_ptr<IntList>> ||
                         std::is_same_v<T, std::shared_ptr<TextTable>>) {
        return std::make_shared<typename T::element_type>();
    } else if constexpr (std::is_same_v<T, Composite>) {
        conversion::ThrowNoDefault(typeid(CompositeVariable));
    } else {
        return T{};
    }
}

// The one conversion of the system, used by every typed read and typed listener. It never throws
// (except for GetDefault's error on a type that has no default) and never yields null:
//  1. a value that is a T (or, for objects, derives from T) is returned as is;
//  2. an enumeration target parses the value's text form as a member name ignoring case, or as a
//     whole number;
//  3. otherwise numbers convert to numbers (integers round to nearest, halves to even; out of range
//     fails), bools to numbers (1/0) and back (non-zero), "True"/"False" in any case to bool,
//     decimal text to numbers and date-times, and numbers, bools, date-times, enumeration values
//     and text to text ("True"/"False", member names);
//  4. every failure, and every other pairing (lists or objects to text, the empty or null value to
//     anything), yields GetDefault<T>().
// Supported targets: Value (unchanged), std::string, bool, std::int32_t, std::int64_t, float,
// double, DateTime, Colour, registered enumerations, std::shared_ptr of TextList / IntList /
// TextTable (the stored list itself), TextList / IntList / TextTable (a copy), Composite, and
// std::shared_ptr of any class derived from Object.
template <typename T> T Convert(const Value& value) {
    if constexpr (std::is_same_v<T, Value>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return conversion::ToText(value).value_or(std::string());
    } else if constexpr (std::is_same_v<T, bool>) {
        return conversion::ToBool(value).value_or(false);
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
        auto number =
            conversion::ToInteger(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        return number ? static_cast<T>(*number) : T{0};
    } else if constexpr (std::is_same_v<T, double>) {
        return conversion::ToDouble(value).value_or(0.0);
    } else if constexpr (std::is_same_v<T, float>) {
        return conversion::ToFloat(value).value_or(0.0f);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return conversion::ToDateTime(value).value_or(DateTime{});
    } else if constexpr (std::is_same_v<T, Colour>) {
        const Colour* colour = value.If<Colour>();
        return colour ? *colour : Colour{};
    } else if constexpr (RegisteredEnum<T>) {
        const EnumInfo& type = EnumInfoOf<T>();
        if (const EnumValue* own = value.If<EnumValue>(); own && own->type == &type) {
            return static_cast<T>(own->number);
        }
        auto number = conversion::ToEnumNumber(value, type);
        return static_cast<T>(number.value_or(0));
    } else if constexpr (std::is_same_v<T, std::shared_ptr<TextList>> ||
                         std::is_same_v<T, std::shared_ptr<IntList>> ||
                         std::is_same_v<T, std::shared_ptr<TextTable>> || std::is_same_v<T, Composite>) {
        const T* stored = value.If<T>();
        return stored ? *stored : GetDefault<T>();
    } else if constexpr (std::is_same_v<T, TextList> || std::is_same_v<T, IntList> ||
                         std::is_same_v<T, TextTable>) {
        const std::shared_ptr<T>* stored = value.If<std::shared_ptr<T>>();
        return stored ? **stored : T{};
    } else if constexpr (SharedObjectType<T>) {
        if (const std::shared_ptr<Object>* object = value.If<std::shared_ptr<Object>>()) {
            if (auto typed = std::dynamic_pointer_cast<typename T::element_type>(*object)) return typed;
        }
        return GetDefault<T>();
    } else {
        static_assert(!sizeof(T), "Convert: a type the variable store does not hold");
    }
}

} // namespace MERAK::Common::Model
