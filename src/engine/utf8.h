#pragma once

#include <string>
#include <string_view>

namespace tavimo::engine {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequence at the end.
bool IsValidUtf8(std::string_view text);

// The code points of `text`; every byte that does not start a well-formed sequence becomes one
// U+FFFD, so a bad byte never swallows the text after it.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
// Appends one code point (U+FFFD for a surrogate or anything above U+10FFFF).
void AppendUtf8(std::string& out, char32_t code);

} // namespace tavimo::engine
