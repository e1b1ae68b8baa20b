#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shells/shell_args.h"

namespace MERAK::Common::Shells {

class Shell;

// The base of every command. A shell creates a fresh command for each line it runs, calls
// Exec(shell, args) and forgets the command once it has finished; a command is never reused.
//
// A command that finishes later calls Retain() during its work and Release() (on the main thread)
// once the later work is done; the shell's remaining lines wait until then. While it waits, the
// command keeps its shell alive, and whoever will call Release() keeps the command alive (hold the
// shared_from_this() pointer).
class ShellCommand : public std::enable_shared_from_this<ShellCommand> {
public:
    virtual ~ShellCommand() = default;

    // Runs the command for `shell`. Any failure inside the command's work is logged and goes no
    // further; unless the command retained itself it is finished afterwards.
    void Exec(const std::shared_ptr<Shell>& shell, const std::vector<std::string>& args);

    void Retain();
    // Finishes the command when its own work has returned; during that work it only undoes Retain().
    void Release();
    // Tells the shell the command is done; the shell then runs its next line.
    void Finish();

    // Set by a failed ArgParse; the shell logs it when the command finishes.
    const std::string& Error() const { return error_; }
    bool Running() const { return running_; }
    bool Retained() const { return retain_; }

protected:
    // The command's work: args[0] is the command name, the rest are its words.
    virtual void Exec(const std::vector<std::string>& args) = 0;

    // Builds the argument object T from the words: T lists its members in a static ShellArgs().
    // Positions must run on without gaps; each member takes the word after the previous member's,
    // a vector member takes every remaining word. Fails with ShellArgumentError (and sets Error())
    // when the words are missing, too many, or do not convert.
    template <class T> T ArgParse(const std::vector<std::string>& args) {
        T target{};
        std::vector<BoundArg> bound;
        for (const ShellArg<T>& arg : T::ShellArgs())
            bound.push_back(arg.Bind(target));
        ParseArgs(args, bound);
        return target;
    }

private:
    void ParseArgs(const std::vector<std::string>& args, std::vector<BoundArg>& members);

    bool running_ = false;
    bool retain_ = false;
    std::string error_;
    std::shared_ptr<Shell> shell_;
};

} // namespace MERAK::Common::Shells
