#pragma once

#include <string>
#include <vector>

namespace tavimo::cli {

// Empty when `asked` names one of `states` (letter case aside, as the screens read their state);
// otherwise what to tell the person, naming the `kind` ("screen", "overlay") and the states there are.
// The screens would show their default for a name they do not know, which looks like a fault elsewhere.
std::string UnknownState(const std::vector<std::string>& states, const std::string& asked,
                         const std::string& kind);

} // namespace tavimo::cli
