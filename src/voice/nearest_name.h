#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MERAK::LQ {

// The name among `names` that a mistyped `typed` most likely meant, for "did you mean" hints: the
// nearest by edit distance (DamerauLevenshtein), if it is at most two edits away and nearer than a
// whole rewrite of `typed`; the earliest of equally near names wins. None when nothing is that
// close, or when `typed` is one of the names.
std::optional<std::string> NearestName(std::string_view typed, const std::vector<std::string>& names);

} // namespace MERAK::LQ
