#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/hook.h"
#include "shells/shell_command.h"

namespace MERAK::LQ::Commands {

// A command without arguments that runs one operation of the screen controller.
template <void (*Operation)()> class ControllerCommand : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>&) override { Operation(); }
};

// Runs one step for `command`; a step not installed yet fails with "<command>: <step> is not
// available yet".
template <class HookType, class... Args>
auto RunStep(const std::string& command, const HookType& hook, const Args&... args) {
    try {
        return hook(args...);
    } catch (const HookMissing& missing) {
        throw HookMissing(missing.Step(), command);
    }
}

// A command without arguments that runs one step of a lesson, the tutorial or a service.
template <auto& Step> class HookCommand : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override { RunStep(args.at(0), Step); }
};

// A command with one bool argument, "enabled", written to one variable.
class SetBoolCommand : public Common::Shells::ShellCommand {
public:
    struct Args {
        bool enabled = false;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    explicit SetBoolCommand(std::string_view key) : key_(key) {}
    void Exec(const std::vector<std::string>& args) override;

private:
    std::string_view key_;
};

} // namespace MERAK::LQ::Commands
