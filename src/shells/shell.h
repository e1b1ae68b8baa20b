#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shells/command_entry.h"

namespace MERAK::Common::Shells {

class ShellCommand;

// Runs command lines: each line's first word names a registered command, the remaining words are its
// arguments. Lines run one after another; a command that retains itself holds back the lines behind
// it until it releases. When the queue runs empty the completion callbacks run.
//
// Shells live in shared pointers: a retained command keeps its shell alive until it finishes, so the
// code that started a script may drop its pointer at once. Main thread only.
class Shell : public std::enable_shared_from_this<Shell> {
public:
    using OnComplete = std::function<void()>;
    using OnCompleteShell = std::function<void(Shell&)>;

    static std::shared_ptr<Shell> Create();

    // Binds every entry of the catalogue by name, in order, for all shells. A duplicate name keeps
    // the first binding; an entry that is not a command is refused. Both are logged as errors.
    static void RegisterAll(const std::vector<CommandEntry>& catalogue);
    // The registered command names, in registration order.
    static std::vector<std::string> GetCommands();

    // Queues the lines of the script (blank lines skipped, lines trimmed) and runs what it can.
    void Run(const std::string& script);
    void Run(const std::vector<std::string>& scripts);
    static std::shared_ptr<Shell> RunInNewShell(const std::string& script);

    // Called through ShellCommand::Finish when a command of this shell is done.
    void CommandFinished(ShellCommand& command);

    // Completion callbacks; the handle removes the callback again.
    int AddOnComplete(OnComplete callback);
    void RemoveOnComplete(int handle);
    int AddOnCompleteShell(OnCompleteShell callback);
    void RemoveOnCompleteShell(int handle);

    bool InCommand() const { return in_command_; }
    std::size_t QueuedLines() const { return command_queue_.size(); }

private:
    Shell() = default;

    void SplitAndQueue(const std::string& script);
    void Advance();
    bool Exec(const std::vector<std::string>& args);
    void Finish();

    std::deque<std::string> command_queue_;
    bool in_command_ = false;
    // True while Advance's loop runs on the stack: a command finishing inside it lets the loop go on
    // instead of advancing recursively, so long scripts do not deepen the stack.
    bool advancing_ = false;
    std::shared_ptr<ShellCommand> current_;
    std::map<int, OnComplete> on_complete_;
    std::map<int, OnCompleteShell> on_complete_shell_;
    int next_handle_ = 1;
};

} // namespace MERAK::Common::Shells
