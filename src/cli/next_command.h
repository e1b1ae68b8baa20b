#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo next [--count N] [--json]`: the phrases the background scorer would offer this learner
// now, best first, each with its score and the terms that make it.
void AddNextCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
