#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// tavimo console [-e LINE]... [--script FILE]: start-up, then console lines from the options, the
// script, or standard input when neither is given.
void AddConsoleCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

}  // namespace tavimo::cli
