#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo voice-load --url URL --corpus DIR --sessions N --seconds S [--json]`: keeps N sessions at
// once running against the voice server at URL for S seconds, each a recording of DIR (`text` and
// `wav/`) sent through the app's own voice client, then prints sessions completed, errors by kind,
// latency percentiles and throughput. Exits 0 when every session completed, 2 when some failed, 1
// when the load could not be run at all.
void AddVoiceLoadCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
