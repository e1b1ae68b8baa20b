#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo voice-train DIR [--jobs N] [--quantile Q] [--output FILE]`: trains the voice server's
// competitor offsets on a folder of recordings with transcripts and writes them as the shipped text.
void AddVoiceTrainCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
