/*
 * Keeps one process-wide set of screen callbacks and tests each step before calling it, so that an
 * empty one is reported by name instead of as a bare std::bad_function_call.
 */
#include "lessons/screen_steps.h"

#include <stdexcept>

namespace MERAK::LQ {

ScreenSteps& ScreenSteps::Installed() {
    static ScreenSteps steps;
    return steps;
}

void ScreenSteps::Install(ScreenSteps steps) {
    Installed() = std::move(steps);
}

namespace {
[[noreturn]] void Missing(const char* name) {
    throw std::runtime_error(std::string("the screen step ") + name + " is not installed");
}
} // namespace

void ScreenSteps::Run(const Step& step, const char* name) {
    if (!step) Missing(name);
    step();
}

void ScreenSteps::Run(const TextStep& step, const char* name, const std::string& argument) {
    if (!step) Missing(name);
    step(argument);
}

} // namespace MERAK::LQ
