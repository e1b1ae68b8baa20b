#pragma once

#include <string>
#include <vector>

#include "shells/shell_command.h"

namespace MERAK::LQ::Commands {

// select_industry INDUSTRY: the learner's industry, hinted to the lesson cache; the scorer re-ranks.
class SelectIndustry : public Common::Shells::ShellCommand {
public:
    struct Args {
        std::string industry;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

// clear_industry: no industry; the scorer re-ranks.
class ClearIndustry : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};

} // namespace MERAK::LQ::Commands
