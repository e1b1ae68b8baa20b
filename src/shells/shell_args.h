#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace MERAK::Common::Shells {

// The failure of an argument parse. Its message is "SHELL ARGPARSE ERROR: running command: " + the
// command name + line feed + the specific error; the shell logs it when the command fails with it.
class ShellArgumentError : public std::runtime_error {
public:
    ShellArgumentError(const std::string& specific_error, const std::string& command);
};

// Conversion of one command word to a typed argument. Texts stay as they are, integers and floats
// are plain decimal numbers (an optional sign, surrounding white space allowed), bools are "True" or
// "False" in any letter case. No value when the word does not convert.
std::optional<std::string> ConvertWordToString(const std::string& word);
std::optional<bool> ConvertWordToBool(const std::string& word);
std::optional<std::int32_t> ConvertWordToInt(const std::string& word);
std::optional<float> ConvertWordToFloat(const std::string& word);
std::optional<double> ConvertWordToDouble(const std::string& word);

// One member of an enumeration as the shell sees it: its name and its number.
struct EnumMember {
    std::string name;
    std::int64_t number = 0;
};

// An enumeration word is a member name with its letter case matching, or a whole number, which
// gives the value with that number whether or not a member has it.
std::optional<std::int64_t> ConvertWordToEnumNumber(const std::string& word,
                                                    const std::vector<EnumMember>& members);

// How the words of a member type convert; specialised for the types the shell knows. A member of any
// other type (an enumeration, for instance) is declared with an explicit converter (see Arg below).
template <class V> struct ArgConverter;
template <> struct ArgConverter<std::string> {
    static constexpr const char* type_name = "string";
    static std::optional<std::string> Convert(const std::string& w) { return ConvertWordToString(w); }
};
template <> struct ArgConverter<bool> {
    static constexpr const char* type_name = "bool";
    static std::optional<bool> Convert(const std::string& w) { return ConvertWordToBool(w); }
};
template <> struct ArgConverter<std::int32_t> {
    static constexpr const char* type_name = "int";
    static std::optional<std::int32_t> Convert(const std::string& w) { return ConvertWordToInt(w); }
};
template <> struct ArgConverter<float> {
    static constexpr const char* type_name = "float";
    static std::optional<float> Convert(const std::string& w) { return ConvertWordToFloat(w); }
};
template <> struct ArgConverter<double> {
    static constexpr const char* type_name = "double";
    static std::optional<double> Convert(const std::string& w) { return ConvertWordToDouble(w); }
};

// A member of an argument object bound to one object being filled. `assign` converts words[from, to)
// into the member and returns the index of the first word that did not convert, or `to` on success.
struct BoundArg {
    std::string name;
    int position = 0;
    std::string type_name;
    bool is_array = false;
    std::function<std::size_t(const std::vector<std::string>& words, std::size_t from, std::size_t to)>
        assign;
};

// The description of one member of an argument class T: its name (used in messages), its position
// (-1: not an argument) and how words become its value. An argument class lists its members in a
// static function `ShellArgs()` returning std::vector<ShellArg<T>>, in declaration order.
template <class T> struct ShellArg {
    std::string name;
    int position = -1;
    std::string type_name;
    bool is_array = false;
    std::function<std::size_t(T& target, const std::vector<std::string>& words, std::size_t from,
                              std::size_t to)>
        assign;

    BoundArg Bind(T& target) const {
        return BoundArg{
            name, position, type_name, is_array,
            [assign = assign, &target](const std::vector<std::string>& words, std::size_t from,
                                       std::size_t to) { return assign(target, words, from, to); }};
    }
};

// Declares the member `field` of T at `position`, converted by `convert` (word -> optional value);
// `type_name` names the member's type in messages. A std::vector member takes every remaining word.
template <class T, class V, class Convert>
ShellArg<T> Arg(V T::*field, std::string name, int position, std::string type_name, Convert convert) {
    ShellArg<T> arg{std::move(name), position, std::move(type_name), false, {}};
    arg.assign = [field, convert](T& target, const std::vector<std::string>& words, std::size_t from,
                                  std::size_t to) -> std::size_t {
        for (std::size_t i = from; i < to; ++i) {
            std::optional<V> value = convert(words[i]);
            if (!value) return i;
            target.*field = std::move(*value);
        }
        return to;
    };
    return arg;
}

template <class T, class E, class Convert>
ShellArg<T> Arg(std::vector<E> T::*field, std::string name, int position, std::string type_name,
                Convert convert) {
    ShellArg<T> arg{std::move(name), position, std::move(type_name), true, {}};
    arg.assign = [field, convert](T& target, const std::vector<std::string>& words, std::size_t from,
                                  std::size_t to) -> std::size_t {
        std::vector<E> values;
        for (std::size_t i = from; i < to; ++i) {
            std::optional<E> value = convert(words[i]);
            if (!value) return i;
            values.push_back(std::move(*value));
        }
        target.*field = std::move(values);
        return to;
    };
    return arg;
}

// Declares a member of a type the shell knows (text, bool, int, float, double or a vector of them).
template <class T, class V> ShellArg<T> Arg(V T::*field, std::string name, int position) {
    return Arg(field, std::move(name), position, ArgConverter<V>::type_name, &ArgConverter<V>::Convert);
}
template <class T, class E> ShellArg<T> Arg(std::vector<E> T::*field, std::string name, int position) {
    return Arg(field, std::move(name), position, ArgConverter<E>::type_name, &ArgConverter<E>::Convert);
}

// Declares an enumeration member whose words are member names of `members` or whole numbers.
template <class T, class E>
requires std::is_enum_v<E> ShellArg<T> EnumArg(E T::*field, std::string name, int position,
                                               std::string type_name, std::vector<EnumMember> members) {
    return Arg(field, std::move(name), position, std::move(type_name),
               [members = std::move(members)](const std::string& word) -> std::optional<E> {
                   using Underlying = std::underlying_type_t<E>;
                   std::optional<std::int64_t> number = ConvertWordToEnumNumber(word, members);
                   if (!number || !std::in_range<Underlying>(*number)) return std::nullopt;
                   return static_cast<E>(static_cast<Underlying>(*number));
               });
}

} // namespace MERAK::Common::Shells
