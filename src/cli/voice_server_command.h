#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo voice-server [--listen ADDR:PORT] [--workers N] [--max-recognizers N] [--idle-timeout S]
// [--drain-seconds S]`: serves until SIGINT (at once) or SIGTERM (after draining: new sessions are
// refused while live ones finish, for up to S seconds; a second signal ends it at once). Exits 0, or
// 1 when the address cannot be bound or the model not loaded.
void AddVoiceServerCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
