#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo voice-server [--listen ADDR:PORT] [--workers N] [--max-recognizers N] [--idle-timeout S]`
void AddVoiceServerCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
