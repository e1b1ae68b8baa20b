/*
 * Converts single command-line words into typed values, giving no value when a word does not fit
 * the type. The number converters trim blanks, drop a plus sign and demand that the remaining text
 * be used up entirely. The bool converter trims and ignores case, while strings pass through
 * untouched.
 */
#include "shells/shell_args.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace MERAK::Common::Shells {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    // isspace is undefined for negative values other than EOF, which a signed char would give for
    // bytes above 127, hence the cast.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// from_chars accepts a leading minus but not a plus; a plus is a sign all the same.
std::string_view DropPlusSign(std::string_view text) {
    // A second sign blocks the drop, so "+-5" keeps its plus and is refused instead of being read
    // as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

template <class N> std::optional<N> ParseWhole(std::string_view text) {
    text = DropPlusSign(TrimBlanks(text));
    N value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12abc" yields 12 with end short
    // of the text's end, and the comparison refuses it. A number out of range is an error:
    // 3000000000 fits 64 bits but not a signed 32.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

template <class F> std::optional<F> ParseFloating(std::string_view text) {
    text = DropPlusSign(TrimBlanks(text));
    F value{};
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // Only plain decimal numbers are words of a command line; "nan" and "inf" are not.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

ShellArgumentError::ShellArgumentError(const std::string& specific_error, const std::string& command)
    : std::runtime_error("SHELL ARGPARSE ERROR: running command: " + command + "\n" + specific_error) {}

std::optional<std::string> ConvertWordToString(const std::string& word) {
    return word;
}

std::optional<bool> ConvertWordToBool(const std::string& word) {
    std::string_view text = TrimBlanks(word);
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

std::optional<std::int32_t> ConvertWordToInt(const std::string& word) {
    return ParseWhole<std::int32_t>(word);
}

std::optional<float> ConvertWordToFloat(const std::string& word) {
    return ParseFloating<float>(word);
}

std::optional<double> ConvertWordToDouble(const std::string& word) {
    return ParseFloating<double>(word);
}

std::optional<std::int64_t> ConvertWordToEnumNumber(const std::string& word,
                                                    const std::vector<EnumMember>& members) {
    // Names must match exactly, case and blanks included, and the first match wins. Other words
    // are read as numbers, even ones no member has: with only "Red" as 1, "red" gives no value but
    // "7" gives 7.
    for (const EnumMember& member : members) {
        if (member.name == word) return member.number;
    }
    return ParseWhole<std::int64_t>(word);
}

} // namespace MERAK::Common::Shells
