#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo translate-server [--listen ADDR:PORT]`: the translation service of the lesson translation
// on its own, until SIGINT or SIGTERM; prints its address on standard output once it listens.
void AddTranslateServerCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
