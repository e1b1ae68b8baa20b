#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo stats [--json] [--png FILE]`: the learner's voice print and accent statistics, as text or
// JSON on standard output; --png also draws the voice print as the flat ring picture.
void AddStatsCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
