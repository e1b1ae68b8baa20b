#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The number and word formats of the variable store's text conversions: plain decimal, independent
// of the process locale, so that content and stored values read the same everywhere.
namespace MERAK::Common::Model::text_parsing {

// Without leading and trailing blanks (space, tab, line breaks, vertical tab, form feed).
std::string_view TrimBlanks(std::string_view text);

// ASCII letters compared without regard to case; other bytes exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// An optional sign and decimal digits, nothing else (blanks are the caller's to trim).
std::optional<std::int64_t> ParseInteger(std::string_view text);

// An optional sign, decimal digits with an optional fraction and exponent, or "Infinity" / "NaN".
std::optional<double> ParseDouble(std::string_view text);

} // namespace MERAK::Common::Model::text_parsing
