#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// tavimo session [--script FILE] [--wav-dir DIR | --say]: the whole app headless, driven by console
// lines (from the script or standard input) plus `record [ACCENT]`, which holds the record button
// while the next recording is heard, `wait SECONDS`, which lets engine time pass, and `screenshot FILE`, which draws the screen. Every change of screen,
// lesson state and prompt is printed, so a run reads like what a learner saw.
void AddSessionCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
