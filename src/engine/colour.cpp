/*
 * Blends two colours with one weighted sum per channel: 0 towards 1 at t 0.25 gives 0.25.
 */
#include "engine/colour.h"

namespace tavimo::engine {

Colour Mix(const Colour& from, const Colour& to, float t) {
    return {from.r * (1 - t) + to.r * t, from.g * (1 - t) + to.g * t, from.b * (1 - t) + to.b * t,
            from.a * (1 - t) + to.a * t};
}

} // namespace tavimo::engine
