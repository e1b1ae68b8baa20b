#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/common_options.h"

namespace tavimo::cli {

// The shipped desktop entry with its Exec line pointing at `program` (quoted as desktop entries
// quote arguments), plus "--data-dir DIR" when one is given.
std::string DesktopEntryFor(const std::string& shipped, const std::filesystem::path& program,
                            const std::optional<std::filesystem::path>& dataFolder);

// `tavimo install-desktop-entry`: installs the desktop entry into the user's applications folder
// ($XDG_DATA_HOME/applications, else ~/.local/share/applications) and makes Tavimo the handler of
// tavimo:// links, so clicking one opens Tavimo.
void AddInstallDesktopEntryCommand(CLI::App& app, const CommonOptions& common, int& exit_code);

} // namespace tavimo::cli
