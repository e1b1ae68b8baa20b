#include "app/command_list.h"

namespace MERAK::LQ::Commands {

std::vector<Common::Shells::CommandEntry> CommandList() {
    // Commands join this list as the features they drive are built.
    return {};
}

}  // namespace MERAK::LQ::Commands
