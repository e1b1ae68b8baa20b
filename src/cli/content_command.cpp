/*
 * Registers the content command and carries out its two jobs: checking the sheets and making model
 * audio. Both point the resources at the assets folder first and work on sheets held in the shared
 * variable store, so whatever reads that store runs after a load. Validation lets ContentChecks
 * load and check the sheets, then runs two start-up diagnostics on the same data and turns their
 * log output into printed lines. The audio job lists the wanted sounds, drops those the cache
 * already has and makes the rest. Each job returns 0 or 1, which its callback hands on as the exit
 * code.
 */
#include "cli/content_command.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "app/init.h"
#include "cli/content_checks.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/model_audio.h"
#include "engine/progress_bar.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "voice/lexicon.h"
#include "voice/phoneme_converter.h"

namespace tavimo::cli {
namespace {

// Runs one of the start-up diagnostics and hands back what it logged, split by severity.
struct CapturedLog {
    // Takes every message whose type is not plain Log, so warnings land here as well as errors.
    std::vector<std::string> errors;
    std::vector<std::string> lines;
};

// The diagnostic reports through the log rather than by a return value, so a receiver is attached
// just for the length of the call. The receiver writes into a local by reference and is therefore
// removed before that local is returned.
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
    // The root comes first because the lexicon and the sheets are looked up under it.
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
        // For "12", nine blanks and "general_0005", blanks is 2 and id is 11, which gives "12" and
        // "general_0005". A message without a blank leaves both at npos and is printed whole.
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
    // fputs adds no line break, so each listing appears exactly as it was logged.
    for (const std::string& listing : tags.lines) std::fputs(listing.c_str(), stdout);

    // Two problems from the checks and one unverified transcript make a total of 3 and an exit
    // code of 1.
    std::size_t total = problems.size() + unverified.errors.size();
    if (total == 0) {
        std::printf("content: no problems found\n");
        return 0;
    }
    std::printf("content: %zu problem%s found\n", total, total == 1 ? "" : "s");
    return 1;
}

// Without --all: the phoneme sounds and the intro phrases of every language, which a first start
// needs; with --all every lesson as well.
std::vector<std::string> AudioToMake(bool all) {
    using MERAK::Common::Model::Globals;
    using MERAK::Common::Model::TextList;
    std::vector<std::string> names = engine::ModelAudio::PhonemeNames();
    std::set<std::string> seen;
    auto add = [&](const std::string& id) {
        // An intro phrase can also be a lesson, and the set keeps its first place only. Intros a
        // and b with lessons a, b and c give Generated/a, Generated/b, Generated/c, after the
        // phoneme names.
        if (seen.insert(id).second) names.push_back("Generated/" + id);
    };
    for (const std::string& language : Globals::Instance().Get<TextList>("sheet.intros")) {
        for (const std::string& id : Globals::Instance().Get<TextList>("sheet.intros." + language + ".lessons")) add(id);
    }
    if (all) {
        for (const std::string& id : Globals::Instance().Get<TextList>("sheet.lessons")) add(id);
    }
    return names;
}

int RunAudio(const CommonOptions& common, bool all) {
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    try {
        // AudioToMake and the text lookup below both read the sheets, so a failed load ends the
        // run here.
        MERAK::LQ::Init::LoadSheets();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "content: the sheets do not load: %s\n", failure.what());
        return 1;
    }
    const std::filesystem::path cache = engine::ModelAudio::CacheFolder(engine::ResolveDataFolder(common.data_dir));
    engine::ModelAudio audio(cache, [](std::string_view id) -> std::optional<std::string> {
        if (!MERAK::Common::Model::Sheet::Lessons::Exists(id)) return std::nullopt;
        return MERAK::Common::Model::Sheet::Lessons::Text(id);
    });
    audio.SetBatching(true);

    std::vector<std::string> missing;
    for (const std::string& name : AudioToMake(all)) {
        if (!audio.Has(name)) missing.push_back(name);
    }
    std::printf("content: %zu sound%s to make in %s\n", missing.size(), missing.size() == 1 ? "" : "s",
                cache.c_str());
    // Pushes the count out before the progress bar starts on stderr, since buffered standard
    // output could otherwise show up after it.
    std::fflush(stdout);
    std::size_t failed = 0;
    engine::ProgressBar progress("content", missing.size(), stderr, isatty(STDERR_FILENO) != 0);
    for (std::size_t done = 0; done < missing.size(); ++done) {
        // Counts the sounds already dealt with, so the bar reaches its full length only with the
        // update after the loop.
        progress.Update(done);
        if (!audio.Find(missing[done])) {
            ++failed;
            progress.Note("content: cannot make " + missing[done]);
        }
        // True after the 100th, 200th and so on, which keeps long runs from holding everything
        // until the end.
        if (done % 100 == 99) audio.Flush();
    }
    progress.Update(missing.size());
    progress.Finish();
    // Covers the sounds since the last full hundred; if it fails the run ends with 1 even when
    // every sound was made.
    if (!audio.Flush()) return 1;
    if (failed > 0) {
        std::printf("content: %zu of %zu sounds could not be made\n", failed, missing.size());
        return 1;
    }
    std::printf("content: model audio is complete\n");
    return 0;
}

}  // namespace

void AddContentCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    CLI::App* content = app.add_subcommand("content", "check the shipped content, generate model audio");
    content->require_subcommand(1);
    CLI::App* validate = content->add_subcommand("validate", "check every sheet against the lexicon and each other");
    validate->callback([&common, &exit_code] { exit_code = RunValidate(common); });
    // The flag is filled in during parsing, after this function has returned, so the callback
    // shares ownership of it. common and exit_code are held by reference and must outlive the
    // parse.
    auto all = std::make_shared<bool>(false);
    CLI::App* audio = content->add_subcommand("audio", "pre-generate model audio and phoneme sounds in the data folder");
    audio->add_flag("--all", *all, "every lesson, not only the phoneme sounds and the intro phrases");
    audio->callback([&common, &exit_code, all] { exit_code = RunAudio(common, *all); });
}

}  // namespace tavimo::cli
