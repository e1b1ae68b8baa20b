/*
 * Counts fractional seconds from the clock's construction, unaffected by changes to the system
 * time.
 */
#include "engine/clock.h"

namespace tavimo::engine {

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

double SteadyClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

} // namespace tavimo::engine
