/*
 * Queues script lines and runs them as commands, one at a time, looking each line's first word up
 * in a table shared by all shells. Run fills the queue and Advance drains it, handing each line to
 * Exec, which obtains a command from its factory and starts it. CommandFinished clears the running
 * command and calls Advance again, which returns at once inside a running loop and otherwise
 * resumes a paused script. With the queue empty, Finish runs the completion callbacks.
 */
#include "shells/shell.h"

#include <unordered_map>

#include "engine/log.h"
#include "shells/shell_command.h"

namespace MERAK::Common::Shells {
namespace {

struct CommandBindings {
    std::unordered_map<std::string, std::function<std::shared_ptr<ShellCommand>()>> factories;
    // Kept beside the map because an unordered map does not preserve registration order.
    std::vector<std::string> names;
};

// Built on first use, so registering during the static initialisation of another source file finds
// the table ready.
CommandBindings& Bindings() {
    static CommandBindings bindings;
    return bindings;
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t blank = line.find(' ', start);
        if (blank == std::string::npos) blank = line.size();
        if (blank > start) words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// make_shared cannot reach the private constructor, hence the plain new. Creating shells here
// gives each the shared owner that shared_from_this needs.
std::shared_ptr<Shell> Shell::Create() {
    return std::shared_ptr<Shell>(new Shell());
}

void Shell::RegisterAll(const std::vector<CommandEntry>& catalogue) {
    CommandBindings& bindings = Bindings();
    for (const CommandEntry& entry : catalogue) {
        if (!entry.create) {
            tavimo::engine::LogError(
                "SHELL: Cannot register command: " + entry.name +
                " All commands must extend ShellCommand. This _could_ be a security thing, "
                "as we may want some commands to be dev-only.");
            continue;
        }
        if (bindings.factories.contains(entry.name)) {
            tavimo::engine::LogError(
                "SHELL: All commands must have unique names. Trying to register multiple copies of: " +
                entry.name);
            continue;
        }
        bindings.factories.emplace(entry.name, entry.create);
        bindings.names.push_back(entry.name);
    }
}

std::vector<std::string> Shell::GetCommands() {
    return Bindings().names;
}

void Shell::Run(const std::string& script) {
    SplitAndQueue(script);
    Advance();
}

// Queues all the scripts before running a line, so completion callbacks do not fire between one
// script and the next.
void Shell::Run(const std::vector<std::string>& scripts) {
    for (const std::string& script : scripts)
        SplitAndQueue(script);
    Advance();
}

std::shared_ptr<Shell> Shell::RunInNewShell(const std::string& script) {
    std::shared_ptr<Shell> shell = Create();
    shell->Run(script);
    return shell;
}

void Shell::SplitAndQueue(const std::string& script) {
    std::size_t start = 0;
    while (start <= script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && IsTrimmed(script[first]))
            ++first;
        while (last > first && IsTrimmed(script[last - 1]))
            --last;
        if (last > first) command_queue_.push_back(script.substr(first, last - first));
        start = end + 1;
    }
}

void Shell::Advance() {
    if (advancing_) return;
    // A command may drop the last outside hold on this shell while it runs.
    std::shared_ptr<Shell> keep_alive = shared_from_this();
    advancing_ = true;
    // Clears the flag even when a command or callback throws; otherwise later calls of Advance
    // would return at once. Being declared after keep_alive, the guard is destroyed first, while
    // the shell still exists.
    struct AdvancingGuard {
        bool& flag;
        ~AdvancingGuard() { flag = false; }
    } guard{advancing_};
    while (true) {
        if (command_queue_.empty()) {
            Finish();
            // A completion callback may have queued more lines.
            if (command_queue_.empty() || in_command_) break;
            continue;
        }
        if (in_command_) break;
        std::string line = std::move(command_queue_.front());
        command_queue_.pop_front();
        // True with in_command_ already false means that the command finished within the call. The
        // loop then takes the next line, as it does after an unknown name.
        bool started = Exec(SplitWords(line));
        // A retained command advances the shell when it is released.
        if (started && in_command_) break;
    }
}

bool Shell::Exec(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    CommandBindings& bindings = Bindings();
    auto binding = bindings.factories.find(args[0]);
    if (binding == bindings.factories.end()) {
        tavimo::engine::LogError("SHELL: Bad command or file name " + args[0]);
        return false;
    }
    std::shared_ptr<ShellCommand> command = binding->second();
    if (!command) {
        tavimo::engine::LogWarning("SHELL: " + args[0] +
                                   " does not implemenet ShellCommand. This is either a mistake or a clever "
                                   "abuse of the system.");
        return false;
    }
    // Both are set before the command runs because it may finish inside its own Exec, and
    // CommandFinished ignores a command that is not current_.
    in_command_ = true;
    current_ = command;
    command->Exec(shared_from_this(), args);
    return true;
}

void Shell::CommandFinished(ShellCommand& command) {
    // Only the running command can finish, and only once.
    if (current_.get() != &command) return;
    // The move empties current_, so a repeated call for this command stops at the check above,
    // while finished keeps the object alive to the end.
    std::shared_ptr<ShellCommand> finished = std::move(current_);
    in_command_ = false;
    if (!finished->Error().empty()) tavimo::engine::LogError(finished->Error());
    Advance();
}

void Shell::Finish() {
    // Callbacks may add or remove callbacks; this pass runs the ones present when it began.
    std::vector<OnComplete> on_complete;
    for (const auto& [handle, callback] : on_complete_)
        on_complete.push_back(callback);
    // Both lists are copied before the first callback runs, so a callback removed by an earlier
    // one is still called in this pass.
    std::vector<OnCompleteShell> on_complete_shell;
    for (const auto& [handle, callback] : on_complete_shell_)
        on_complete_shell.push_back(callback);
    for (const OnComplete& callback : on_complete)
        callback();
    for (const OnCompleteShell& callback : on_complete_shell)
        callback(*this);
}

int Shell::AddOnComplete(OnComplete callback) {
    // One counter serves both kinds of callback: if this returns 1, the next AddOnCompleteShell
    // returns 2. The map is ordered by handle, so callbacks of one kind run in the order they were
    // added.
    on_complete_.emplace(next_handle_, std::move(callback));
    return next_handle_++;
}

void Shell::RemoveOnComplete(int handle) {
    on_complete_.erase(handle);
}

int Shell::AddOnCompleteShell(OnCompleteShell callback) {
    on_complete_shell_.emplace(next_handle_, std::move(callback));
    return next_handle_++;
}

void Shell::RemoveOnCompleteShell(int handle) {
    on_complete_shell_.erase(handle);
}

} // namespace MERAK::Common::Shells
