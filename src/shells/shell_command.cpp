/*
 * Carries one command from start to finish for a shell. The public Exec stores the shell and calls
 * the subclass's work, which can turn its words into typed members through ArgParse and ParseArgs.
 * Finishing then falls to Exec itself or, for a retained command, to a later Release. Two flags
 * settle which: retain_ says that later work is pending, running_ that Exec has not returned yet.
 */
#include "shells/shell_command.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"
#include "shells/shell.h"

namespace MERAK::Common::Shells {

void ShellCommand::Exec(const std::shared_ptr<Shell>& shell, const std::vector<std::string>& args) {
    // Finishing may let the shell drop its last hold on this command before we are done with it.
    std::shared_ptr<ShellCommand> keep_alive = shared_from_this();
    shell_ = shell;
    // Set before the work starts, so that a Release() made during it only clears retain_. Without
    // this the command would finish there and again at the end of this method.
    running_ = true;
    try {
        Exec(args);
    } catch (const std::exception& failure) {
        tavimo::engine::LogException(failure.what());
    } catch (...) {
        // The work can be handed an empty list, so the name is read only when there is one.
        tavimo::engine::LogException("SHELL: " + (args.empty() ? std::string("unknown") : args[0]) +
                                     " failed with an unknown error");
    }
    if (!retain_) Finish();
    running_ = false;
}

void ShellCommand::Retain() {
    retain_ = true;
}

void ShellCommand::Release() {
    std::shared_ptr<ShellCommand> keep_alive = shared_from_this();
    retain_ = false;
    if (!running_) Finish();
}

void ShellCommand::Finish() {
    if (!shell_) return;
    // The local copy holds the shell through the call, even if this command lets go of its own
    // pointer meanwhile.
    std::shared_ptr<Shell> shell = shell_;
    shell->CommandFinished(*this);
}

void ShellCommand::ParseArgs(const std::vector<std::string>& args, std::vector<BoundArg>& members) {
    if (args.empty()) {
        error_ = "SHELL ARGPARSE: Can't pass empty string array";
        throw ShellArgumentError(error_, "unknown");
    }
    const std::string& command = args[0];

    std::erase_if(members, [](const BoundArg& member) { return member.position == -1; });
    std::stable_sort(members.begin(), members.end(),
                     [](const BoundArg& a, const BoundArg& b) { return a.position < b.position; });
    // Neighbours are compared after sorting: 1, 2, 4 fails because 4 is not 2 + 1, and a
    // duplicated position fails the same way.
    for (std::size_t i = 1; i < members.size(); ++i) {
        if (members[i].position != members[i - 1].position + 1) {
            throw ShellArgumentError(
                "Arg object attributes have bad positional contraits. They must be 1,2,3...n "
                "found: " +
                    std::to_string(members[i - 1].position) + " and " + std::to_string(members[i].position),
                command);
        }
    }

    // Word 0 is the command name; `used` is the index of the last word taken, and an array member
    // takes all the rest, which leaves nothing, not even an empty array, for a member after it.
    const std::size_t word_count = args.size();
    std::size_t used = 0;
    for (BoundArg& member : members) {
        std::size_t next = used + 1;
        // With the words "say hi" and two single members, the second finds next = 2 = word_count
        // and fails. An array member may start there and gets an empty range.
        if (next > word_count || (next == word_count && !member.is_array)) {
            error_ = "SHELL ARGPARSE: Too few args supplied to " + command;
            throw ShellArgumentError("SHELL ARGPARSE: Too few args supplied", command);
        }
        std::size_t end = member.is_array ? word_count : next + 1;
        std::size_t failed = member.assign(args, next, end);
        if (failed != end) {
            const std::string detail = "Incompatible type for arg " + member.name + " cannot convert \"" +
                                       args[failed] + "\" to " + member.type_name;
            error_ = "SHELL ARGPARSE: " + detail + " running " + command;
            throw ShellArgumentError(detail, command);
        }
        used = member.is_array ? word_count : next;
    }
    // After an array member used equals word_count, so this cannot fire.
    if (used + 1 < word_count) {
        error_ = "SHELL ARGPARSE: Too many args supplied to " + command;
        throw ShellArgumentError("Too many args supplied", command);
    }
}

} // namespace MERAK::Common::Shells
