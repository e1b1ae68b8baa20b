#pragma once

#include <string>

#include "engine/ui/ui_root.h"

namespace tavimo::cli {

// Empty when the screens built under `root` show a state of their own for `asked` as the value of
// `variable`; otherwise what to tell the person, naming the `kind` ("screen", "overlay") and the states
// there are. The screens would show their default for a name they do not know, which looks like a fault
// elsewhere.
std::string UnknownState(const engine::ui::UiRoot& root, const std::string& variable,
                         const std::string& asked, const std::string& kind);

} // namespace tavimo::cli
