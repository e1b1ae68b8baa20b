#pragma once

#include <string>

#include "engine/game_object.h"

namespace tavimo::engine::ui {

// The objects a learner sees below `object`, one per line, indented two blanks a level: the name,
// then what its widget shows (label texts with their mark-up, colours, fill amounts) and
// "[button]" / "[input]" for what takes a finger. Hidden objects and everything below them are left
// out, and so are hidden widgets (the colour's alpha or the fade at 0).
std::string ShownTreeText(const GameObject& object);

// A shown object by path below `object` ("ADAPTIVE/Record"), else the first shown object of that
// name anywhere below it; null when there is none.
GameObject* FindShown(const GameObject& object, const std::string& path);

} // namespace tavimo::engine::ui
