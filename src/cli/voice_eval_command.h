#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo voice-eval DIR [--json] [--jobs N] [--lessons N] [--pairs N]`: scoring quality on a folder of
// recordings with transcripts and on synthesised lesson phrases, and how the app's accent detection tells
// the catalogue's words from their accented alternates read by synthesised voices.
void AddVoiceEvalCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
