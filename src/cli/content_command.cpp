#include "cli/content_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/init.h"
#include "cli/content_checks.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::cli {
namespace {

// Runs one of the start-up diagnostics and hands back what it logged, split by severity.
struct CapturedLog {
    std::vector<std::string> errors;
    std::vector<std::string> lines;
};

template <typename Diagnostic>
CapturedLog Capture(Diagnostic diagnostic) {
    CapturedLog captured;
    int handle = engine::AddLogReceiver([&captured](engine::LogType type, const std::string& message) {
        if (type == engine::LogType::Log) {
            captured.lines.push_back(message);
        } else {
            captured.errors.push_back(message);
        }
    });
    diagnostic();
    engine::RemoveLogReceiver(handle);
    return captured;
}

int RunValidate(const CommonOptions& common) {
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    const MERAK::LQ::Lexicon& lexicon = MERAK::LQ::Lexicon::Instance();
    if (lexicon.Entries().empty()) {
        std::fprintf(stderr, "content: the lexicon asset is missing or empty under %s\n",
                     engine::Resources::Instance().Root().c_str());
        return 1;
    }
    std::vector<ContentProblem> problems =
        ContentChecks(lexicon, MERAK::LQ::PhonemeConverter::Instance()).Run();
    for (const ContentProblem& problem : problems) std::printf("%s\n", FormatProblem(problem).c_str());

    // The start-up's own diagnostics read the sheets the checks have just loaded.
    // ValidateContent logs "line, nine blanks, id" for every lesson whose transcript does not verify.
    CapturedLog unverified = Capture([] { MERAK::LQ::Init::ValidateContent(); });
    for (const std::string& line : unverified.errors) {
        std::size_t blanks = line.find(' ');
        std::size_t id = line.find_first_not_of(' ', blanks);
        if (blanks == std::string::npos || id == std::string::npos) {
            std::printf("lessons: %s\n", line.c_str());
        } else {
            std::printf("lessons, line %s (%s), text: the transcript does not verify against the lexicon\n",
                        line.substr(0, blanks).c_str(), line.substr(id).c_str());
        }
    }
    CapturedLog tags = Capture([] { MERAK::LQ::Init::ListTags(); });
    std::printf("content: tags in use:\n");
    for (const std::string& listing : tags.lines) std::fputs(listing.c_str(), stdout);

    std::size_t total = problems.size() + unverified.errors.size();
    if (total == 0) {
        std::printf("content: no problems found\n");
        return 0;
    }
    std::printf("content: %zu problem%s found\n", total, total == 1 ? "" : "s");
    return 1;
}

}  // namespace

void AddContentCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    CLI::App* content = app.add_subcommand("content", "check the shipped content, generate model audio");
    content->require_subcommand(1);
    CLI::App* validate = content->add_subcommand("validate", "check every sheet against the lexicon and each other");
    validate->callback([&common, &exit_code] { exit_code = RunValidate(common); });
}

}  // namespace tavimo::cli
