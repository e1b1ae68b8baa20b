/*
 * Walks the object tree one path part at a time, from the start object to the one the path names;
 * a part that leads nowhere ends the walk with null.
 */
#include "engine/scene/object_path.h"

namespace tavimo::engine {

GameObject* ResolveObjectPath(GameObject& from, std::string_view path) {
    if (path.empty()) return nullptr;
    GameObject* at = &from;
    while (at != nullptr && !path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b" and a leading slash does not mean the
        // top.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->Parent();
            continue;
        }
        GameObject* next = nullptr;
        for (GameObject* child : at->Children()) {
            // Among children with the same name the first wins.
            if (child->Name() == part) {
                next = child;
                break;
            }
        }
        at = next;
    }
    return at;
}

} // namespace tavimo::engine
