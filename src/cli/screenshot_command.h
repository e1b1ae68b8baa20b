#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo screenshot [--screen NAME] [--overlay NAME] [--size WxH] [--script FILE] OUT.png`: runs
// start-up and the console script, shows the screen and overlay asked for, lets the animations
// settle, and draws the screens with the software renderer into a PNG.
void AddScreenshotCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
