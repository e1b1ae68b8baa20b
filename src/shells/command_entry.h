#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "shells/shell_command.h"

namespace MERAK::Common::Shells {

// One entry of a command catalogue: the command's name and how to create a fresh instance of it.
// Built with CommandEntry::Of<T>(name); an entry whose type is not a command carries no factory, and
// registration refuses it, so a catalogue cannot smuggle other kinds of objects into the shell.
struct CommandEntry {
    std::string name;
    std::function<std::shared_ptr<ShellCommand>()> create;

    template <class T> static CommandEntry Of(std::string name) {
        CommandEntry entry{std::move(name), {}};
        if constexpr (std::is_base_of_v<ShellCommand, T> && std::is_default_constructible_v<T>) {
            entry.create = [] { return std::shared_ptr<ShellCommand>(std::make_shared<T>()); };
        }
        return entry;
    }
};

} // namespace MERAK::Common::Shells
