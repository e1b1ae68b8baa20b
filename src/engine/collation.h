#pragma once

#include <string_view>

namespace tavimo::engine {

// The culture-aware string order of the whole app (lexicon order, column-store key order): one ICU
// collator for English, created once. Strings the collator holds equal are ordered byte-wise, so
// the order is total and agrees with exact equality, which binary searches rely on.
// Safe to call from any thread. Returns <0, 0 or >0.
int CultureCompare(std::string_view a, std::string_view b);

inline bool CultureLess(std::string_view a, std::string_view b) { return CultureCompare(a, b) < 0; }

}  // namespace tavimo::engine
