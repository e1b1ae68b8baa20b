#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo content validate`: checks the shipped content and prints every problem with its sheet, row
// and column; exits 1 when there is one.
// `tavimo content audio [--all]`: pre-generates the model audio of the lessons (and, with --all, of the
// phoneme sounds) into the data folder, with a progress bar and an estimate of the time left.
void AddContentCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

}  // namespace tavimo::cli
