#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo voice-eval DIR [--json] [--jobs N] [--lessons N]`: scoring quality on a folder of
// recordings with transcripts, and on synthesised lesson phrases.
void AddVoiceEvalCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
