// The `tavimo` program as a person meets it on the command line: exit statuses, messages and the
// ends of runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "run_tavimo.h"
#include "server/voice_server.h"
#include "support/test_folders.h"
#include "voice/lexicon.h"

namespace tavimo {
namespace {

using test::RunTavimo;
using test::TavimoRun;

std::string Assets() {
    return test::BuiltAssets().string();
}

TEST(CommandLineTest, EveryFailedStartUpEndsTheProcessWithStatusOne) {
    test::TempFolder data;
    const std::string folder = data.path().string();
    const std::vector<std::vector<std::string>> runs = {
        {"--assets", "no-such-folder", "--data-dir", folder, "stats"},
        {"--assets", "no-such-folder", "--data-dir", folder, "practise", "hello", "--say"},
        {"--assets", "no-such-folder", "--data-dir", folder, "console", "-e", "get k"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[4]);
        // Five runs each, as a hang on the way out showed in most runs but not all.
        for (int attempt = 0; attempt < 5; ++attempt) {
            TavimoRun run = RunTavimo(args, 30.0);
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.status, 1) << run.err;
        }
    }
}

// A server that holds one recognizer at a time refuses the second run if the first left its
// recognizer behind.
TEST(CommandLineTest, AOneShotRunDeletesItsRecognizerBeforeExiting) {
    const MERAK::LQ::Lexicon lexicon(test::ReadFile(test::BuiltAssets() / "lexicon"));
    server::VoiceServerOptions options;
    options.workers = 1;
    options.max_recognizers = 1;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    server::VoiceServer voiceServer(options, lexicon);
    const std::string url = voiceServer.Start();
    test::TempFolder data;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TavimoRun practise = RunTavimo({"--assets", Assets(), "--data-dir", data.path().string(), "practise",
                                        "Good morning", "--say", "--json", "--voice-server", url});
        EXPECT_EQ(practise.status, 0) << practise.err;
    }
}

} // namespace
} // namespace tavimo
