// `tavimo voice-server` as operators run it: one port per server, and a drain on SIGTERM.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/speech_synthesizer.h"
#include "support/child_process.h"
#include "support/test_folders.h"
#include "support/wav_file.h"
#include "voice/corvane_request.h"

namespace tavimo {
namespace {

using namespace std::chrono_literals;

// A `tavimo voice-server` process; its first line of standard output is its base URL.
class ServerProcess : public test::ChildProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& options)
        : test::ChildProcess(Arguments(options)) {}
    // This consumes a line of output, so call it once and keep the result. Reading it also waits
    // until the server has announced its address.
    std::string Url() { return ReadLine(); }

private:
    static std::vector<std::string> Arguments(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {TAVIMO_BINARY, "--assets", test::BuiltAssets().string(),
                                              "voice-server"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }
};

// What later requests must send back to reach the same recognizer: its id and the cookie given at
// creation.
struct Session {
    std::string id;
    std::string cookie;
};

// Opens a recognizer for a fixed transcript. Status becomes the HTTP status, or 0 when no reply
// came; anything but 200 gives an empty Session, so check status before using the result.
Session Create(httplib::Client& client, int& status) {
    auto reply = client.Post("/api", R"({"type":"create-recognizer","transcripts":["GOOD MORNING"]})",
                             "application/json");
    status = reply ? reply->status : 0;
    if (!reply || reply->status != 200) return {};
    const std::string cookie = reply->get_header_value("Set-Cookie");
    // Only the name=value part of the cookie goes back to the server: "a=b; Path=/" becomes "a=b".
    // With no semicolon find returns npos and the whole string is kept.
    return {nlohmann::json::parse(reply->body).at("recognizerID"), cookie.substr(0, cookie.find(';'))};
}

// Sends one step of a session as a POST whose headers carry the event name, the recognizer id and
// the cookie. Returns the HTTP status, or 0 when there was no reply, and fills reply_body only
// when the caller passes one.
int Event(httplib::Client& client, const Session& session, const char* event, const std::string& body,
          std::string* reply_body = nullptr) {
    auto reply = client.Post(
        "/recognize", {{"event-type", event}, {"recognizer-id", session.id}, {"Cookie", session.cookie}},
        body, "application/octet-stream");
    if (reply && reply_body != nullptr) *reply_body = reply->body;
    return reply ? reply->status : 0;
}

// A second server on a port in use says so and ends with status 1, instead of sharing the port.
TEST(VoiceServerCommandTest, ABusyPortEndsTheSecondServerWithStatusOne) {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    ServerProcess first({"--listen", "127.0.0.1:0", "--workers", "1"});
    const std::string url = first.Url();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << first.Errors();
    ServerProcess second({"--listen", url.substr(7), "--workers", "1"});
    EXPECT_EQ(second.ExitStatus(60s), 1);
    EXPECT_NE(second.Errors().find("is already in use"), std::string::npos);
    EXPECT_EQ(httplib::Client(url).Get("/health")->status, 200) << "the first server is still serving";
}

// On SIGTERM the server refuses new sessions and says so on /health, lets a live one finish, then
// exits 0.
TEST(VoiceServerCommandTest, SigtermDrainsLiveSessionsThenExits) {
    // The 60 second drain limit is far longer than the session needs, so the exit checked at the
    // end comes from the session finishing and not from the limit.
    ServerProcess server({"--listen", "127.0.0.1:0", "--workers", "1", "--drain-seconds", "60"});
    const std::string url = server.Url();
    ASSERT_FALSE(url.empty()) << server.Errors();
    httplib::Client client(url);
    client.set_read_timeout(std::chrono::seconds(120)); // a sanitizer build decodes slowly
    EXPECT_EQ(client.Get("/health")->status, 200);
    int status = 0;
    const Session live = Create(client, status);
    ASSERT_EQ(status, 200);
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("good morning");
    // Audio is sent before the signal so that the session is really under way when draining
    // starts.
    ASSERT_EQ(Event(client, live, "streaming-audio",
                    MERAK::SRQ::VoiceRecognition::CorvaneRequest::ToPcm16(speech.samples)),
              200);
    server.Signal(SIGTERM);
    int health = 200;
    // The signal takes effect asynchronously, so health is polled up to 500 times, 10 ms apart.
    // The loop also stops when no reply comes (0), and the check below then fails.
    for (int i = 0; i < 500 && health == 200; ++i) {
        auto reply = client.Get("/health");
        health = reply ? reply->status : 0;
        if (health == 200) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(health, 503);
    Create(client, status);
    EXPECT_EQ(status, 503) << "no new sessions while draining";
    // A result of -1 means that the process had not ended within the 300 ms wait.
    EXPECT_EQ(server.ExitStatus(300ms), -1) << "the live session is still running";
    std::string result;
    // The session ends in order: close the audio, fetch the result, then delete the recognizer.
    // All three must still work while the server is draining.
    EXPECT_EQ(Event(client, live, "end-session", std::string(1, '\0')), 200);
    EXPECT_EQ(Event(client, live, "get-result", std::string(1, '\0'), &result), 200);
    EXPECT_NE(result.find("token_correctness"), std::string::npos) << result;
    auto deleted =
        client.Post("/api", {{"Cookie", live.cookie}},
                    R"({"type":"delete-recognizer","recognizer-id":")" + live.id + "\"}", "application/json");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 200);
    // Deleting the last live session lets the server go well before its 60 second limit.
    EXPECT_EQ(server.ExitStatus(30s), 0) << server.Errors();
}

// voice-load drives sessions through the app's client and counts what happened to them; a server
// that is not there gives errors of one kind, not a hang.
TEST(VoiceServerCommandTest, VoiceLoadReportsCompletionsAndErrors) {
    test::TempFolder corpus;
    std::filesystem::create_directories(corpus / "wav");
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("good morning");
    test::WriteFile(corpus / "wav" / "one.wav", test::WavBytes(std::span<const float>(speech.samples)));
    // The corpus pairs each line of "text" with a recording by its id: "one", a tab, then the
    // transcript, matching wav/one.wav.
    test::WriteFile(corpus / "text", "one\tGOOD MORNING\n");
    ServerProcess server({"--listen", "127.0.0.1:0", "--workers", "1"});
    const std::string url = server.Url();
    ASSERT_FALSE(url.empty()) << server.Errors();
    const std::string nobody = "http://127.0.0.1:" + std::to_string(test::FreePort());
    struct Case {
        std::string url;
        int status;
        bool completes;
    };
    // The same load runs against a live server and against a port expected to have no listener.
    // The first must complete sessions with no errors and end with 0; the second must complete
    // none, list errors and end with 2.
    for (const Case& c : {Case{url, 0, true}, Case{nobody, 2, false}}) {
        test::ChildProcess load({TAVIMO_BINARY, "--assets", test::BuiltAssets().string(), "voice-load",
                                 "--url", c.url, "--corpus", corpus.path().string(), "--sessions", "2",
                                 "--seconds", "1", "--json"});
        const test::ProgramRun run = load.Finish(300s);
        const auto report = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_EQ(run.status, c.status) << c.url << run.err;
        ASSERT_TRUE(report.is_object()) << c.url;
        // Sessions that fail still count as started, so this holds in both cases.
        EXPECT_GE(report["started"].get<int>(), 2) << report.dump();
        EXPECT_EQ(report["completed"].get<int>() > 0, c.completes) << report.dump();
        EXPECT_EQ(report["errors"].empty(), c.completes) << report.dump();
        if (c.completes) {
            EXPECT_GT(report["audio_seconds_per_second"].get<double>(), 0.0);
        }
    }
}

} // namespace
} // namespace tavimo
