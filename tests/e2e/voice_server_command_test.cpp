// `tavimo voice-server` as operators run it: one port per server, and a drain on SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/speech_synthesizer.h"
#include "support/test_folders.h"
#include "voice/corvane_request.h"

extern char** environ;

namespace tavimo {
namespace {

using namespace std::chrono_literals;

// A `tavimo voice-server` process; its first line of standard output is its base URL.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {TAVIMO_BINARY, "--assets", test::BuiltAssets().string(),
                                              "voice-server"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = fdopen(out[0], "r");
        err_ = err[0];
    }
    ~ServerProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ != nullptr) std::fclose(out_);
        close(err_);
    }

    std::string Url() {
        char line[256] = {};
        if (out_ == nullptr || std::fgets(line, sizeof line, out_) == nullptr) return {};
        std::string url(line);
        while (!url.empty() && (url.back() == '\n' || url.back() == '\r'))
            url.pop_back();
        return url;
    }
    void Signal(int signal) { kill(pid_, signal); }
    // The exit status, or -1 if the process has not ended within `wait`.
    int ExitStatus(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    std::string Errors() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    FILE* out_ = nullptr;
    int err_ = -1;
};

struct Session {
    std::string id;
    std::string cookie;
};

Session Create(httplib::Client& client, int& status) {
    auto reply = client.Post("/api", R"({"type":"create-recognizer","transcripts":["GOOD MORNING"]})",
                             "application/json");
    status = reply ? reply->status : 0;
    if (!reply || reply->status != 200) return {};
    const std::string cookie = reply->get_header_value("Set-Cookie");
    return {nlohmann::json::parse(reply->body).at("recognizerID"), cookie.substr(0, cookie.find(';'))};
}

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
    ServerProcess server({"--listen", "127.0.0.1:0", "--workers", "1", "--drain-seconds", "60"});
    const std::string url = server.Url();
    ASSERT_FALSE(url.empty()) << server.Errors();
    httplib::Client client(url);
    EXPECT_EQ(client.Get("/health")->status, 200);
    int status = 0;
    const Session live = Create(client, status);
    ASSERT_EQ(status, 200);
    const auto speech = engine::SpeechSynthesizer::Instance().Speak("good morning");
    ASSERT_EQ(Event(client, live, "streaming-audio",
                    MERAK::SRQ::VoiceRecognition::CorvaneRequest::ToPcm16(speech.samples)),
              200);
    server.Signal(SIGTERM);
    int health = 200;
    for (int i = 0; i < 500 && health == 200; ++i) {
        auto reply = client.Get("/health");
        health = reply ? reply->status : 0;
        if (health == 200) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(health, 503);
    Create(client, status);
    EXPECT_EQ(status, 503) << "no new sessions while draining";
    EXPECT_EQ(server.ExitStatus(300ms), -1) << "the live session is still running";
    std::string result;
    EXPECT_EQ(Event(client, live, "end-session", std::string(1, '\0')), 200);
    EXPECT_EQ(Event(client, live, "get-result", std::string(1, '\0'), &result), 200);
    EXPECT_NE(result.find("token_correctness"), std::string::npos) << result;
    auto deleted =
        client.Post("/api", {{"Cookie", live.cookie}},
                    R"({"type":"delete-recognizer","recognizer-id":")" + live.id + "\"}", "application/json");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 200);
    EXPECT_EQ(server.ExitStatus(30s), 0) << server.Errors();
}

} // namespace
} // namespace tavimo
