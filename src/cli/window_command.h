#pragma once

#include <string>

#include "cli/common_options.h"

namespace tavimo::cli {

// Whether the environment names a display a window can open on (DISPLAY or WAYLAND_DISPLAY).
bool DisplayAvailable();

struct WindowArgs {
    std::string size;   // "WxH" in screen points; empty: the remembered size
    std::string screen; // a value of runtime.screen to open on; empty: where the learner's state leads
    // Console lines (see `tavimo console`) run once the window shows, before the learner's input:
    // how tests and the README's pictures put the window into a lesson.
    std::string script;
};

// The app in a window until the learner closes it. Returns the exit status (1 also when a line of
// the script failed).
int RunWindow(const CommonOptions& common, const WindowArgs& args);

} // namespace tavimo::cli
