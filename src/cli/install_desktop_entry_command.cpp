/*
 * Rewrites the shipped desktop entry so that it starts this very executable, writes it to the
 * user's applications folder and then asks the desktop's own tools to register it. RunInstall
 * takes these steps in that order: failing to read or write the entry gives exit code 1, while the
 * two tools run last and cannot change the result. Exceptions, such as the one for a missing home
 * folder, end in the command's callback, which prints them and sets exit code 1.
 */
#include "cli/install_desktop_entry_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/app_options.h"
#include "engine/safe_file.h"

extern char** environ;

namespace tavimo::cli {
namespace {

namespace fs = std::filesystem;

// A desktop entry's Exec argument: in double quotes, with the characters that are special there
// escaped by a backslash.
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A lone percent sign would start a field code in an Exec line, so "50%" is written as
        // "50%%".
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

fs::path ApplicationsFolder() {
    // A relative or empty XDG_DATA_HOME fails the slash test and counts as unset, so HOME decides.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return fs::path(data) / "applications";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    return fs::path(home) / ".local" / "share" / "applications";
}

// Runs a desktop tool by argv; false when it is missing or fails.
bool RunTool(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    // posix_spawnp finds the end of the arguments by this null pointer. The others point into
    // argv, which is this function's own copy and outlives the call.
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return false;
    int status = 0;
    // Waiting also reaps the child. A tool killed by a signal counts as failed, since WIFEXITED is
    // then false.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunInstall(const CommonOptions& common) {
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    std::string error;
    std::optional<std::string> shipped =
        engine::ReadWholeFile(options.assets / "desktop" / "tavimo.desktop", 64 * 1024, &error);
    if (!shipped) {
        std::cerr << "install-desktop-entry: the shipped desktop entry is missing: " << error << "\n";
        return 1;
    }
    fs::path program = fs::canonical("/proc/self/exe");
    fs::path target = ApplicationsFolder() / "tavimo.desktop";
    std::string entry = DesktopEntryFor(*shipped, program,
                                        common.data_dir ? std::optional(options.dataFolder) : std::nullopt);
    if (!engine::WriteFileAtomically(target, entry, &error, 0644)) {
        std::cerr << "install-desktop-entry: cannot write " << target.string() << ": " << error << "\n";
        return 1;
    }
    std::cout << "Installed " << target.string() << "\n";
    if (!RunTool({"xdg-mime", "default", "tavimo.desktop", "x-scheme-handler/tavimo"})) {
        std::cerr << "install-desktop-entry: xdg-mime did not register the tavimo:// links; the desktop may "
                     "pick the entry up by its MimeType line\n";
    }
    RunTool({"update-desktop-database", ApplicationsFolder().string()});
    return 0;
}

} // namespace

std::string DesktopEntryFor(const std::string& shipped, const fs::path& program,
                            const std::optional<fs::path>& dataFolder) {
    std::string exec = "Exec=" + QuoteExecArgument(program.string());
    // Made absolute because the desktop starts the entry from a working directory of its own.
    if (dataFolder) exec += " --data-dir " + QuoteExecArgument(fs::absolute(*dataFolder).string());
    // Added after the quoting, which would double the percent sign; the desktop puts the clicked
    // link in place of %u.
    exec += " open-link %u";
    std::istringstream lines(shipped);
    std::string line, entry;
    // Every line that begins with "Exec=" is replaced, in whatever group it stands; "TryExec=" is
    // kept because the match must be at position 0.
    while (std::getline(lines, line))
        entry += (line.rfind("Exec=", 0) == 0 ? exec : line) + "\n";
    return entry;
}

void AddInstallDesktopEntryCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    CLI::App* command =
        app.add_subcommand("install-desktop-entry", "make clicking a tavimo:// link open Tavimo");
    command->callback([&common, &exit_code] {
        try {
            exit_code = RunInstall(common);
        } catch (const std::exception& failure) {
            std::cerr << "install-desktop-entry: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

} // namespace tavimo::cli
