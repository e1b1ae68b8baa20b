/*
 * Tester commands that parse their arguments and pass them straight to Accents, Dialects or
 * VoicePrint, keeping no state of their own. The two accent commands check the id first and throw
 * for an unknown one, so nothing is changed by a mistyped id.
 */
#include "accents/commands/accent_commands.h"

#include <stdexcept>

#include "accents/accent_data.h"
#include "accents/accents.h"
#include "accents/dialects.h"
#include "accents/voice_print.h"

namespace MERAK::LQ::Commands {
namespace {

using Common::Shells::Arg;
using Common::Shells::ShellArg;

// The statistics take only ids of the sheet; a mistyped id is the tester's error, said in the log.
void RequireAccent(const std::string& command, const std::string& id) {
    if (!AccentData::Exists(id)) throw std::runtime_error(command + ": there is no accent " + id);
}

} // namespace

std::vector<ShellArg<GiveAccent::Args>> GiveAccent::Args::ShellArgs() {
    return {Arg(&Args::accent, "accent", 0)};
}

void GiveAccent::Exec(const std::vector<std::string>& args) {
    const Args parsed = ArgParse<Args>(args);
    // Must come before the call below, because ForceAccent writes the statistics without checking
    // the id itself.
    RequireAccent("give_accent", parsed.accent);
    Accents::ForceAccent(parsed.accent);
}

std::vector<ShellArg<RemoveAccent::Args>> RemoveAccent::Args::ShellArgs() {
    return {Arg(&Args::accent, "accent", 0)};
}

void RemoveAccent::Exec(const std::vector<std::string>& args) {
    const Args parsed = ArgParse<Args>(args);
    RequireAccent("remove_accent", parsed.accent);
    Accents::RemoveAccent(parsed.accent);
}

std::vector<ShellArg<ShowDialect::Args>> ShowDialect::Args::ShellArgs() {
    return {Arg(&Args::id, "id", 0), Arg(&Args::enabled, "enabled", 1)};
}

void ShowDialect::Exec(const std::vector<std::string>& args) {
    const Args parsed = ArgParse<Args>(args);
    // The id is not checked here. One that belongs to no dialect only sets a flag that
    // GetAccentText does not read, since that walks the ids collected by Dialects::Init.
    Dialects::SetActive(parsed.id, parsed.enabled);
}

void GetCoverage::Exec(const std::vector<std::string>&) {
    VoicePrint::GetContentCoverage();
}

} // namespace MERAK::LQ::Commands
