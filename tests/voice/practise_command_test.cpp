/*
 * Runs the real tavimo program as a child process against a fake voice server and checks its
 * output, exit status and the requests it sent. The server is given its reply or failure first,
 * then the program runs to its end, and only then are the results and recorded events read.
 * Successful runs cover the JSON and text reports and the accent results. Failing runs cover the
 * exit status and wording of each kind of error, with and without --json.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio_file.h"
#include "support/child_process.h"
#include "support/test_folders.h"
#include "voice/fake_voice_server.h"

namespace {

using tavimo::engine::EncodeWav;
using tavimo::test::FakeVoiceServer;
using tavimo::test::TempFolder;
namespace test = tavimo::test;

// One of the four phonemes, L, scores 0. The report must mark it as failed, at index 2, and still
// pass the attempt with 75 percent. The SIL before "<s>" lies outside the word and belongs to the
// noise.
constexpr const char* kHello = R"({"results": [{"corvane_object": "speech_verification_results",
    "token_correctness": [{"token": "SIL", "time_start": 0, "time_end": 100}, {"token": "<s>"},
    {"token": "HH", "score": 0.93, "time_start": 120, "time_end": 190, "candidates": [{"token": "HH", "score": 930}]},
    {"token": "AH0", "score": 0.8, "time_start": 190, "time_end": 250},
    {"token": "L", "score": 0, "time_start": 250, "time_end": 300},
    {"token": "OW1", "score": 0.9, "time_start": 300, "time_end": 400}, {"token": "</s>"}]}]})";

using test::ProgramRun;
using Arguments = std::vector<std::string>;

// Runs the tavimo program with its own data folder.
ProgramRun Tavimo(const TempFolder& folder, Arguments arguments) {
    // These options go in front of the subcommand. The data folder lies inside the test's own
    // temporary folder, so runs do not share saved state with other tests.
    arguments.insert(arguments.begin(), {"--data-dir", (folder / "data").string(), "--assets",
                                         tavimo::test::BuiltAssets().string()});
    return test::RunProgram(TAVIMO_BINARY, arguments);
}

TEST(Practise, JudgesSynthesisedSpeechThroughTheVoiceServerAndPrintsTheReport) {
    FakeVoiceServer server;
    server.SetResult(kHello);
    TempFolder folder;
    ProgramRun run =
        Tavimo(folder, {"practise", "Hello!", "--say", "--json", "--voice-server", server.BaseUrl()});
    ASSERT_EQ(run.status, 0) << run.err;
    auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["text"], "Hello!");
    // The canned reply has no stt_results, so this transcript cannot be copied from the server's.
    EXPECT_EQ(report["transcript"], "HELLO");
    EXPECT_EQ(report["unrecognized"], false);
    EXPECT_EQ(report["pass"], true);
    EXPECT_EQ(report["percent"], 75);
    const auto& word = report["words"][0];
    // The word is shown as typed but without its punctuation, while the key is the upper-case form
    // used in the dictionary.
    EXPECT_EQ(word["word"], "Hello");
    EXPECT_EQ(word["key"], "HELLO");
    EXPECT_EQ(word["rating"], 0.5);
    const auto& h = word["subwords"][0]["phonemes"][0];
    EXPECT_EQ(h["token"], "HH");
    EXPECT_EQ(h["ipa"], "h");
    // An exact comparison of doubles: a single-precision 0.93 merely widened to double, about
    // 0.930000007, would fail it.
    EXPECT_EQ(h["score"], 0.93);
    EXPECT_EQ(h["start_ms"], 120);
    EXPECT_EQ(h["candidates"][0]["score"], 930);
    EXPECT_EQ(word["subwords"][0]["phonemes"][2]["fail"], true);
    ASSERT_EQ(report["noise"].size(), 2u);
    EXPECT_EQ(report["noise"][0][0]["token"], "SIL");
    // Checks just that each alert is present; whether it is raised is left open.
    for (const char* alert : {"noise", "pause", "broken", "slow", "accent"})
        EXPECT_TRUE(report["alerts"].contains(alert)) << alert;
    EXPECT_TRUE(report["accent_results"].is_array());

    int uploads = 0;
    for (const auto& request : server.Requests())
        uploads += request.event == "streaming-audio";
    EXPECT_GT(uploads, 1); // streamed while "speaking", not in one piece

    ProgramRun text = Tavimo(folder, {"practise", "Hello!", "--say", "--voice-server", server.BaseUrl()});
    ASSERT_EQ(text.status, 0) << text.err;
    // The text report gives the score 0.93 as 93. Searching for fragments leaves the layout around
    // them free to change.
    EXPECT_NE(text.out.find("/h/ 93"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("75%"), std::string::npos) << text.out;
}

// "hello" ends with a rejected phoneme (score 0), so "house" after it is not judged for accents.
constexpr const char* kHelloHouseHome = R"({"results": [{"corvane_object": "speech_verification_results",
    "token_correctness": [{"token": "<s>"},
    {"token": "HH", "score": 0.9, "candidates": [{"token": "HH", "score": 900}]},
    {"token": "AH0", "score": 0.8}, {"token": "L", "score": 0.8}, {"token": "OW1", "score": 0},
    {"token": "</s>"}, {"token": "<s>"},
    {"token": "HH", "score": 0.9, "candidates": [{"token": "HH", "score": 900}]},
    {"token": "AW1", "score": 0.8}, {"token": "S", "score": 0.8}, {"token": "</s>"}, {"token": "<s>"},
    {"token": "HH", "score": 0.9, "candidates": [{"token": "HH", "score": 900}]},
    {"token": "OW1", "score": 0.8}, {"token": "M", "score": 0.8}, {"token": "</s>"}]}]})";

TEST(Practise, EachAccentResultNamesTheWordItJudges) {
    FakeVoiceServer server;
    server.SetResult(kHelloHouseHome);
    TempFolder folder;
    ProgramRun run = Tavimo(
        folder, {"practise", "Hello, house home", "--say", "--json", "--voice-server", server.BaseUrl()});
    ASSERT_EQ(run.status, 0) << run.err;
    auto report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["words"].size(), 3u);
    const auto& accents = report["accent_results"];
    // Three words give two accent results, because "house" follows a rejected phoneme and is left
    // out.
    ASSERT_EQ(accents.size(), 2u) << accents;
    EXPECT_EQ(accents[0]["word"], 0);
    EXPECT_EQ(accents[0]["key"], "HELLO");
    // The number is an index into report["words"], not a place in this list, so the second entry
    // says 2 and skips 1.
    EXPECT_EQ(accents[1]["word"], 2);
    EXPECT_EQ(accents[1]["key"], "HOME");
    for (const auto& entry : accents) {
        // Has to stop the test when the list is empty, because reading element 0 of an empty const
        // JSON array is undefined.
        ASSERT_FALSE(entry["results"].empty()) << entry;
        EXPECT_EQ(entry["results"][0]["id"], "es_silent_h") << entry;
    }
}

// Each failure is said once, in words, on standard error; with --json it is an error object on
// standard output instead.
TEST(Practise, AFailureIsReportedOnceInWordsAndAsAJsonErrorObject) {
    FakeVoiceServer server;
    // Just the final get-result fails, so the session is set up and the audio sent before the
    // error arrives.
    server.FailEvent("get-result", 500);
    FakeVoiceServer hearsNothing; // its result holds no token stream
    TempFolder folder;
    // At 16000 samples a second this lasts 17 s, over the 15 s limit. The silent file lasts 3 s,
    // so it passes the length check and fails for lack of speech instead.
    test::WriteFile(folder / "long.wav", EncodeWav(std::vector<float>(17 * 16000, 0.1f)));
    test::WriteFile(folder / "silence.wav", EncodeWav(std::vector<float>(3 * 16000, 0.0f)));
    struct Case {
        Arguments arguments;
        int status;
        std::string kind;
        std::string message;
    };
    // Prompts refused for their text exit with 1, while failures of the connection, the session or
    // the recording exit with 2. The expected messages are beginnings, so the server's one can
    // stop after the HTTP status.
    const std::vector<Case> cases = {
        {{"practise", "Hello", "--say", "--voice-server", server.BaseUrl()},
         2,
         "server",
         "the voice server at " + server.BaseUrl() + " refused the session (HTTP 500"},
        {{"practise", "Hello", "--say", "--voice-server", "http://127.0.0.1:1"},
         2,
         "connection",
         "cannot reach the voice server at http://127.0.0.1:1 (Couldn't connect to server)"},
        {{"practise", "Hello", "--wav", (folder / "long.wav").string(), "--voice-server", server.BaseUrl()},
         2,
         "too_long",
         "the recording is longer than 15 s"},
        {{"practise", "Hello", "--wav", (folder / "silence.wav").string(), "--voice-server",
          hearsNothing.BaseUrl()},
         2,
         "no_speech",
         "no speech heard"},
        {{"practise", "?!", "--say", "--voice-server", server.BaseUrl()},
         1,
         "no_words",
         "the text has no words"},
        {{"practise", "... -- !", "--say", "--voice-server", server.BaseUrl()},
         1,
         "no_words",
         "the text has no words"},
        {{"practise", "hello zzyzxqv", "--say", "--voice-server", server.BaseUrl()},
         1,
         "unknown_words",
         "not in the dictionary: zzyzxqv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        ProgramRun text = Tavimo(folder, c.arguments);
        EXPECT_EQ(text.status, c.status);
        EXPECT_TRUE(text.out.empty()) << text.out;
        // Position 0 means that nothing is printed before the message.
        EXPECT_EQ(text.err.find("practise: " + c.message), 0u) << text.err;
        // A single line break shows that the failure was reported once and on one line.
        EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1) << text.err;

        Arguments withJson = c.arguments;
        withJson.push_back("--json");
        ProgramRun json = Tavimo(folder, withJson);
        EXPECT_EQ(json.status, c.status);
        EXPECT_TRUE(json.err.empty()) << json.err;
        // Parsing without exceptions yields a discarded value on bad output. The next check then
        // fails and prints that output.
        auto report = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_TRUE(report.is_object()) << json.out;
        EXPECT_EQ(report["error"]["kind"], c.kind);
        // The message is the same as in the text form but without the "practise: " in front.
        EXPECT_EQ(report["error"]["message"].get<std::string>().find(c.message), 0u) << json.out;
    }
}

TEST(Practise, ARefusedPromptSendsNothing) {
    FakeVoiceServer server;
    TempFolder folder;
    // The second prompt has a known word in it, yet the unknown one must stop the run before a
    // recognizer is created.
    for (const char* text : {"?!", "hello zzyzxqv"}) {
        ProgramRun run = Tavimo(folder, {"practise", text, "--say", "--voice-server", server.BaseUrl()});
        EXPECT_EQ(run.status, 1) << text;
    }
    // The exit status alone would not show this, since a request could have gone out before the
    // refusal.
    EXPECT_TRUE(server.Requests().empty());
}

TEST(Practise, TheRecognizerIsDeletedBeforeTheProgramEnds) {
    FakeVoiceServer server;
    server.SetResult(kHello);
    TempFolder folder;
    ProgramRun run =
        Tavimo(folder, {"practise", "Hello", "--say", "--json", "--voice-server", server.BaseUrl()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Read after the program has exited, so a deletion abandoned at shutdown would be missing from
    // the list.
    std::vector<std::string> events = server.Events();
    ASSERT_FALSE(events.empty());
    // Being last also shows that no audio or result request follows the deletion.
    EXPECT_EQ(events.back(), "delete-recognizer");
}

} // namespace
