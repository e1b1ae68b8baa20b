#pragma once

#include <string_view>

#include "engine/game_object.h"

namespace tavimo::engine {

// Helpers on an object's place in the tree and on screen.
class TransformX {
public:
    // The first live descendant (not the object itself) of that name, depth first in creation
    // order, active or not; null when there is none.
    static GameObject* FindChildRecursively(const GameObject& object, std::string_view name);
    // Puts the widget on the object back where its parent's box starts, upright and without an
    // animation offset; nothing without a widget. (Widgets have no scale of their own.)
    static void Reset(GameObject& object);
};

} // namespace tavimo::engine
