#pragma once

#include <string_view>

#include "engine/game_object.h"

namespace tavimo::engine {

// The object a scene field names, relative to `from`: "child/grandchild" below it, ".." its parent
// ("../sibling"), "." itself; null when there is none or the path is empty.
GameObject* ResolveObjectPath(GameObject& from, std::string_view path);

} // namespace tavimo::engine
