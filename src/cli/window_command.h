#pragma once

#include <string>

#include "cli/common_options.h"

namespace tavimo::cli {

// Whether the environment names a display a window can open on (DISPLAY or WAYLAND_DISPLAY).
bool DisplayAvailable();

// The app in a window until the learner closes it; `size` is "WxH" in screen points or empty for
// the remembered size. Returns the exit status.
int RunWindow(const CommonOptions& common, const std::string& size);

} // namespace tavimo::cli
