#pragma once

#include "cli/common_options.h"

namespace tavimo::cli {

// `tavimo open-link URL`: hands an app link (tavimo://...) to the Tavimo of the data folder, running
// or the next to start; the desktop entry runs it when a link is clicked. Exit 1 when the link is
// refused or cannot be posted.
void AddOpenLinkCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
