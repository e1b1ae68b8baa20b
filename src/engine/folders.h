#pragma once

#include <filesystem>
#include <optional>

namespace tavimo::engine {

// The assets folder: the command-line option when given, else TAVIMO_ASSETS when set and not empty,
// else the folder "assets" next to the running executable. Nothing is created or checked.
std::filesystem::path ResolveAssetsFolder(const std::optional<std::filesystem::path>& option);

// The learner's data folder: the command-line option when given, else TAVIMO_DATA_DIR when set and
// not empty, else $XDG_DATA_HOME/tavimo when XDG_DATA_HOME is an absolute path, else
// ~/.local/share/tavimo (home from HOME, or the password database when HOME is unset). Nothing is
// created: the stores create the folder on their first save.
std::filesystem::path ResolveDataFolder(const std::optional<std::filesystem::path>& option);

} // namespace tavimo::engine
