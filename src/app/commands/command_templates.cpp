/*
 * Parses the single bool of a flag command and writes it to the variable whose key the subclass
 * gave its constructor.
 */
#include "app/commands/command_templates.h"

#include "model/globals.h"

namespace MERAK::LQ::Commands {

std::vector<Common::Shells::ShellArg<SetBoolCommand::Args>> SetBoolCommand::Args::ShellArgs() {
    return {Common::Shells::Arg(&Args::enabled, "enabled", 0)};
}

void SetBoolCommand::Exec(const std::vector<std::string>& args) {
    const Args parsed = ArgParse<Args>(args);
    // The bool is written as typed, never inverted: "disable_autoplay" with true stores true. key_
    // is only a view, so its text must outlive the command.
    Common::Model::Globals::Instance().Set(key_, parsed.enabled);
}

} // namespace MERAK::LQ::Commands
