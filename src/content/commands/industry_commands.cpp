/*
 * Two shell commands store the learner's industry in the globals and then tell the brain:
 * selecting passes the new industry on as a hint, clearing stores an empty text and calls for an
 * update.
 */
#include "content/commands/industry_commands.h"

#include "content/brain.h"
#include "model/globals.h"
#include "model/persistence_catalogues.h"

namespace MERAK::LQ::Commands {

using Common::Model::Globals;
using Common::Model::Persist;

std::vector<Common::Shells::ShellArg<SelectIndustry::Args>> SelectIndustry::Args::ShellArgs() {
    return {Common::Shells::Arg(&Args::industry, "industry", 0)};
}

void SelectIndustry::Exec(const std::vector<std::string>& args) {
    const Args parsed = ArgParse<Args>(args);
    Globals::Instance().Set(Persist::INDUSRTY, parsed.industry);
    Content::Brain::HintTag(parsed.industry);
}

void ClearIndustry::Exec(const std::vector<std::string>&) {
    Globals::Instance().Set(Persist::INDUSRTY, std::string());
    // With no industry left there is no tag to hint.
    Content::Brain::Update();
}

} // namespace MERAK::LQ::Commands
