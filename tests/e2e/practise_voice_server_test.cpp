// The app's voice client against our voice server, end to end through `tavimo practise --say`.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/voice_server.h"
#include "support/child_process.h"
#include "support/test_folders.h"
#include "voice/lexicon.h"

namespace tavimo {
namespace {

// The program synthesizes the prompt itself, so this passes through synthesis, the client, the
// server and the scoring with no recorded audio.
TEST(PractiseVoiceServerTest, SpokenPromptIsScoredByTheLocalServer) {
    const MERAK::LQ::Lexicon lexicon(test::ReadFile(test::BuiltAssets() / "lexicon"));
    server::VoiceServerOptions options;
    options.workers = 2;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    // The server is local to the test and must stay alive until RunProgram has returned.
    server::VoiceServer voice_server(options, lexicon);
    const std::string url = voice_server.Start();
    test::TempFolder data;
    const test::ProgramRun run =
        test::RunProgram(TAVIMO_BINARY,
                         {"--assets", test::BuiltAssets().string(), "--data-dir", data.path().string(),
                          "practise", "Hello, how are you today?", "--say", "--json", "--voice-server", url},
                         300.0);
    const std::string& output = run.out;
    // With exceptions off, bad JSON gives a discarded value that is not an object, so the next
    // check fails and prints the output.
    const auto report = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_EQ(report["unrecognized"], false);
    // The prompt has five words; its comma and question mark add none.
    ASSERT_EQ(report["words"].size(), 5u);
    EXPECT_GE(report["percent"].get<int>(), 50) << output;
}

} // namespace
} // namespace tavimo
