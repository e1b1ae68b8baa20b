#pragma once

#include <string>
#include <vector>

#include "shells/shell_command.h"

namespace MERAK::LQ::Commands {

// give_accent ACCENT (QA): the accent counts as fully detected.
class GiveAccent : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string accent;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// remove_accent ACCENT (QA): the accent's detection is cleared.
class RemoveAccent : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string accent;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// show_dialect ID ENABLED (QA): switches the dialect's accented text on or off.
class ShowDialect : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string id;
        bool enabled = false;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// get_coverage (QA): logs the phoneme coverage of the lesson content and shows those phonemes.
class GetCoverage : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

} // namespace MERAK::LQ::Commands
