#pragma once

#include <vector>

#include "shells/command_entry.h"

namespace MERAK::LQ::Commands {

// The catalogue of every command the screens and the console may run, in declaration order.
std::vector<Common::Shells::CommandEntry> CommandList();

}  // namespace MERAK::LQ::Commands
