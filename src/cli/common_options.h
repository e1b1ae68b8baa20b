#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavimo::cli {

// Options every subcommand accepts, parsed before the subcommand runs.
struct CommonOptions {
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::filesystem::path> assets;
    std::vector<std::string> env_overrides;  // KEY=VALUE, applied over the environment file
    bool verbose = false;
};

// A subcommand adds itself to `app`; when it runs it stores its exit status in `exit_code`.
// Its callback may read `common`, which is filled by then.
using SubcommandAdder = void (*)(CLI::App& app, const CommonOptions& common, int& exit_code);

}  // namespace tavimo::cli
