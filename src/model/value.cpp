/*
 * Converts store values between text, booleans, numbers, dates and enum numbers, and implements
 * computed variables. Each conversion tries the type held by the value and returns nullopt when
 * there is no rule for it or the content does not fit, so callers decide how to handle failure.
 * Text is parsed through text_parsing, while the other numeric sources share NumberOf.
 */
#include "model/value.h"

#include <charconv>
#include <cmath>
#include <cxxabi.h>

#include "model/model_error.h"
#include "model/text_parsing.h"

namespace MERAK::Common::Model {
namespace {

// Templated so that a float is written with its own shortest digits: 0.1f gives "0.1", not the
// longer digits of its double value. NaN and infinities are handled first, in spellings that
// ParseDouble reads back.
template <typename F> std::string FloatText(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    for (char& c : text) {
        // to_chars writes a lower-case exponent; this turns "1e+20" into "1E+20".
        if (c == 'e') c = 'E';
    }
    return text;
}

// Nearest integer, halves to the even neighbour, independent of the floating-point rounding mode.
double RoundHalfEven(double value) {
    double rounded = std::round(value);
    // std::round moves halves away from zero, so 2.5 would give 3. Halving first gives round(1.25)
    // = 1 and then 2, while 3.5 gives round(1.75) = 2 and then 4.
    if (std::fabs(value - std::trunc(value)) == 0.5) rounded = 2.0 * std::round(value / 2.0);
    return rounded;
}

std::optional<double> NumberOf(const Value& value) {
    if (auto v = value.If<std::int32_t>()) return *v;
    if (auto v = value.If<float>()) return *v;
    if (auto v = value.If<double>()) return *v;
    if (auto v = value.If<bool>()) return *v ? 1.0 : 0.0;
    return std::nullopt;
}

} // namespace

// Calls the function anew each time; no result is kept here.
Value CompositeVariable::operator()() const {
    return function_();
}

Composite MakeComposite(std::function<Value()> function) {
    return std::make_shared<const CompositeVariable>(std::move(function));
}

namespace conversion {

std::optional<std::string> ToText(const Value& value) {
    if (auto v = value.If<std::string>()) return *v;
    if (auto v = value.If<bool>()) return std::string(*v ? "True" : "False");
    if (auto v = value.If<std::int32_t>()) return std::to_string(*v);
    if (auto v = value.If<float>()) return FloatText(*v);
    if (auto v = value.If<double>()) return FloatText(*v);
    if (auto v = value.If<DateTime>()) return DateTimeToText(*v);
    if (auto v = value.If<EnumValue>()) return v->type->TextOf(v->number);
    return std::nullopt;
}

std::optional<bool> ToBool(const Value& value) {
    if (auto v = value.If<bool>()) return *v;
    if (auto v = value.If<std::string>()) {
        std::string_view word = text_parsing::TrimBlanks(*v);
        if (text_parsing::EqualsIgnoringCase(word, "True")) return true;
        if (text_parsing::EqualsIgnoringCase(word, "False")) return false;
        return std::nullopt;
    }
    // Numbers are true unless they equal zero, so NaN is true. Text never gets here: "1" is
    // neither word and has already given nullopt.
    if (auto number = NumberOf(value)) return *number != 0.0;
    return std::nullopt;
}

std::optional<std::int64_t> ToInteger(const Value& value, std::int64_t min, std::int64_t max) {
    if (auto v = value.If<std::int32_t>()) {
        if (*v < min || *v > max) return std::nullopt;
        return *v;
    }
    if (auto v = value.If<std::string>()) {
        // Text must be a whole number: "2.5" fails, whereas the double 2.5 is rounded to 2 below.
        auto number = text_parsing::ParseInteger(text_parsing::TrimBlanks(*v));
        if (!number || *number < min || *number > max) return std::nullopt;
        return number;
    }
    auto number = NumberOf(value);
    if (!number) return std::nullopt;
    const double rounded = RoundHalfEven(*number);
    // max + 1 is a power of two, so the comparison is exact also for 64-bit targets.
    if (!(rounded >= static_cast<double>(min)) || !(rounded < static_cast<double>(max) + 1.0))
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::optional<double> ToDouble(const Value& value) {
    if (auto v = value.If<std::string>()) return text_parsing::ParseDouble(text_parsing::TrimBlanks(*v));
    return NumberOf(value);
}

std::optional<float> ToFloat(const Value& value) {
    // Handled first so that a float is returned without a detour through double; other sources may
    // lose precision in the final cast.
    if (auto v = value.If<float>()) return *v;
    auto number = ToDouble(value);
    if (!number) return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<DateTime> ToDateTime(const Value& value) {
    if (auto v = value.If<DateTime>()) return *v;
    if (auto v = value.If<std::string>()) return ParseDateTime(*v);
    return std::nullopt;
}

std::optional<std::int32_t> ToEnumNumber(const Value& value, const EnumInfo& type) {
    // Goes through text for every source, so an integer 2 reaches the enum's parser as "2".
    auto text = ToText(value);
    if (!text) return std::nullopt;
    return type.Parse(*text);
}

void ThrowNoDefault(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // The name is copied before the buffer from __cxa_demangle, which the caller owns, is freed.
    // If demangling fails, the raw type name is used.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    throw ModelError("Cannot use type without default constructors: " + name +
                     " Data must always be ready, which means nothing can ever be null.");
}

} // namespace conversion
} // namespace MERAK::Common::Model
