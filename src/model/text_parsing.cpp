/*
 * Parses words and numbers by hand or with from_chars, so the process locale has no influence. The
 * parsers accept a text as a whole or return nullopt, and they do not skip blanks, so callers run
 * TrimBlanks first. The views returned by TrimBlanks point into the caller's text and must not
 * outlive it.
 */
#include "model/text_parsing.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace MERAK::Common::Model::text_parsing {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Unlike std::tolower, this ignores the locale and is defined for negative char values, such as
// UTF-8 bytes where char is signed.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    // Digits are read as the negative magnitude so that the smallest value fits.
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Tests for overflow before multiplying, since signed overflow is undefined. At
        // -922337203685477580 a digit 8 still fits and gives the minimum, but for a digit 9 the
        // bound is -922337203685477579 and the text is rejected.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" fails although the
        // same digits after "-" parse.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<double> ParseDouble(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (EqualsIgnoringCase(text, "Infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    // "NaN" and "+NaN" are accepted; "-NaN" falls through to the digit check and fails there.
    if (!negative && EqualsIgnoringCase(text, "NaN")) return std::numeric_limits<double>::quiet_NaN();
    // Only digits, one point and an exponent: from_chars would also take "inf" and hexadecimal forms.
    if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
        return std::nullopt;
    double value = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end check rejects leftovers such as "1.5x" or "1e", and the error check rejects values
    // out of range such as "1e999".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

} // namespace MERAK::Common::Model::text_parsing
