#pragma once

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "model/globals.h"

namespace MERAK::Common::Model::GlobalsLookupX {

// The keys (in List() order) that contain a match of `pattern`.
std::vector<std::string> Find(const Globals& globals, const std::regex& pattern);

// The keys (in List() order) that start with `prefix`.
std::vector<std::string> StartsWith(const Globals& globals, std::string_view prefix);

// Deletes every key that StartsWith(prefix) gives (taken before the first deletion); true only when
// every deletion completed at once (none had to wait for its listeners).
bool DeleteTree(Globals& globals, std::string_view prefix);

} // namespace MERAK::Common::Model::GlobalsLookupX
