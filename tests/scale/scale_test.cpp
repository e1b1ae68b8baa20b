// Three voice servers behind HAProxy (deploy/haproxy.cfg) on loopback, loaded by `tavimo voice-load`:
// throughput against one server, a server killed under load, and one drained under load. Long and
// CPU-hungry, so scripts/test-scale runs it, not the default test run.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

namespace tavimo {
namespace {

using namespace std::chrono_literals;

constexpr int kServers = 3;
const char* const kPhrases[] = {"Hello, how are you today?",
                                "The weather is lovely this morning",
                                "Five cats sleep under the table",
                                "It was good for me",
                                "Could you tell me the way to the station",
                                "She sells sea shells by the sea shore",
                                "I would like a cup of tea please",
                                "My brother plays guitar every night"};

int Cores() {
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// Three servers together use no more cores than the machine has, and few enough that a shared
// machine (a CI runner, a build host) still has them free.
int WorkersPerServer() {
    return std::clamp(Cores() / kServers, 1, 2);
}

// A folder as voice-load reads it: `text` and `wav/ID.wav`, of synthesised speech.
void WriteCorpus(const test::TempFolder& folder) {
    std::filesystem::create_directories(folder / "wav");
    std::string text;
    int id = 0;
    for (const char* phrase : kPhrases) {
        const auto speech = engine::SpeechSynthesizer::Instance().Speak(phrase);
        const std::string name = "utt" + std::to_string(id++);
        test::WriteFile(folder / "wav" / (name + ".wav"),
                        test::WavBytes(std::span<const float>(speech.samples)));
        std::string keys;
        for (char c : std::string(phrase)) {
            if (std::isalpha(static_cast<unsigned char>(c)) || c == ' ' || c == '\'')
                keys += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        text += name + "\t" + keys + "\n";
    }
    test::WriteFile(folder / "text", text);
}

class Cluster {
public:
    Cluster() {
        WriteCorpus(corpus_);
        for (int i = 0; i < kServers; ++i) {
            servers_.push_back(std::make_unique<test::ChildProcess>(std::vector<std::string>{
                TAVIMO_BINARY, "--assets", test::BuiltAssets().string(), "voice-server", "--listen",
                "127.0.0.1:0", "--workers", std::to_string(WorkersPerServer()), "--max-recognizers", "256",
                "--drain-seconds", "60"}));
            urls_.push_back(servers_.back()->ReadLine());
        }
        front_port_ = test::FreePort();
        stats_port_ = test::FreePort();
        std::vector<std::string> environment = {"TAVIMO_VOICE_BIND=127.0.0.1:" + std::to_string(front_port_),
                                                "TAVIMO_HAPROXY_STATS=127.0.0.1:" +
                                                    std::to_string(stats_port_)};
        for (int i = 0; i < kServers; ++i)
            environment.push_back("TAVIMO_VOICE_" + std::to_string(i + 1) + "=" + urls_[i].substr(7));
        haproxy_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{HAPROXY_BINARY, "-db", "-f",
                                     std::string(TAVIMO_SOURCE_DIR) + "/deploy/haproxy.cfg"},
            environment);
    }

    // All servers answer and HAProxy sees them all up.
    bool Ready() {
        for (const std::string& url : urls_)
            if (url.rfind("http://", 0) != 0) return false;
        for (int tries = 0; tries < 200; ++tries) {
            if (UpServers() == kServers) return true;
            std::this_thread::sleep_for(50ms);
        }
        std::fprintf(stderr, "HAProxy sees %d of %d servers up: %s\n", UpServers(), kServers,
                     haproxy_->Errors().c_str());
        return false;
    }

    // How many servers HAProxy's health checks find up (from its Prometheus endpoint).
    int UpServers() {
        auto metrics = httplib::Client("127.0.0.1", stats_port_).Get("/metrics");
        if (!metrics || metrics->status != 200) return -1;
        int up = 0;
        for (int i = 1; i <= kServers; ++i) {
            const std::string line = "haproxy_server_status{proxy=\"voice_servers\",server=\"voice" +
                                     std::to_string(i) + "\",state=\"UP\"} 1";
            if (metrics->body.find(line) != std::string::npos) ++up;
        }
        return up;
    }

    std::string FrontUrl() const { return "http://127.0.0.1:" + std::to_string(front_port_); }
    const std::string& ServerUrl(int i) const { return urls_[static_cast<std::size_t>(i)]; }
    test::ChildProcess& Server(int i) { return *servers_[static_cast<std::size_t>(i)]; }

    // `tavimo voice-load` started in the background.
    std::unique_ptr<test::ChildProcess> StartLoad(const std::string& url, int sessions, double seconds) {
        return std::make_unique<test::ChildProcess>(std::vector<std::string>{
            TAVIMO_BINARY, "--assets", test::BuiltAssets().string(), "voice-load", "--url", url, "--corpus",
            corpus_.path().string(), "--sessions", std::to_string(sessions), "--seconds",
            std::to_string(seconds), "--json"});
    }

    // Its report, once it has ended (within the client's own time-outs, or it hangs).
    static nlohmann::json Finish(test::ChildProcess& load) {
        const test::ProgramRun run = load.Finish(300s);
        EXPECT_FALSE(run.timedOut) << "voice-load did not end";
        auto report = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_TRUE(report.is_object()) << run.out << run.err;
        return report.is_object() ? report : nlohmann::json::object();
    }

    nlohmann::json Load(const std::string& url, int sessions, double seconds) {
        auto load = StartLoad(url, sessions, seconds);
        return Finish(*load);
    }

private:
    test::TempFolder corpus_;
    std::vector<std::unique_ptr<test::ChildProcess>> servers_;
    std::vector<std::string> urls_;
    std::unique_ptr<test::ChildProcess> haproxy_;
    int front_port_ = 0;
    int stats_port_ = 0;
};

std::size_t Errors(const nlohmann::json& report) {
    std::size_t count = 0;
    const nlohmann::json errors = report.value("errors", nlohmann::json::object());
    for (const auto& [kind, n] : errors.items())
        count += n.get<std::size_t>();
    return count;
}

TEST(ScaleTest, ThreeServersBehindHAProxyOutrunOne) {
    double load = 0.0; // what else runs here, before our servers add their own
    if (getloadavg(&load, 1) != 1) load = 0.0;
    Cluster cluster;
    ASSERT_TRUE(cluster.Ready());
    std::printf("%d cores (load average %.1f before), %d workers per server\n", Cores(), load,
                WorkersPerServer());
    std::printf("%-22s %8s %10s %10s %10s %10s %12s\n", "target", "at once", "completed", "errors", "p50 s",
                "p99 s", "audio s/s");
    double one = 0.0, three = 0.0;
    for (int sessions : {1, 4, 16, 64}) {
        for (const bool front : {false, true}) {
            const auto report =
                cluster.Load(front ? cluster.FrontUrl() : cluster.ServerUrl(0), sessions, 6.0);
            EXPECT_EQ(Errors(report), 0u) << report.dump();
            const double audio = report.value("audio_seconds_per_second", 0.0);
            std::printf("%-22s %8d %10zu %10zu %10.3f %10.3f %12.1f\n",
                        front ? "3 servers, HAProxy" : "1 server", sessions,
                        report.value("completed", std::size_t{0}), Errors(report),
                        report["latency_seconds"].value("p50", 0.0),
                        report["latency_seconds"].value("p99", 0.0), audio);
            if (sessions == 64) (front ? three : one) = audio;
        }
    }
    std::printf("three servers against one at 64 sessions at once: %.2fx\n", three / std::max(one, 1e-9));
    // Three servers can only outrun one on cores of their own, with one left for the load and HAProxy.
    const int needed = kServers * WorkersPerServer() + 2;
    if (Cores() < needed) GTEST_SKIP() << "too few cores to compare one server with three";
    // Other work on the machine takes cores from the three servers, not from the one.
    if (load > Cores() - needed)
        GTEST_SKIP() << "the machine was busy (load " << load << " on " << Cores()
                     << " cores): no comparison";
    EXPECT_GE(three, 2.5 * one);
}

// Killing a server fails the sessions that lived there, at once and cleanly; the others go on,
// and new sessions go to the servers that are left.
TEST(ScaleTest, AKilledServerFailsOnlyItsOwnSessions) {
    Cluster cluster;
    ASSERT_TRUE(cluster.Ready());
    auto load = cluster.StartLoad(cluster.FrontUrl(), 64, 10.0);
    std::this_thread::sleep_for(4s);
    cluster.Server(1).Signal(SIGKILL);
    const auto report = Cluster::Finish(*load);
    EXPECT_GT(report.value("completed", 0), 0) << report.dump();
    EXPECT_LE(Errors(report), 64u) << report.dump();
    const nlohmann::json errors = report.value("errors", nlohmann::json::object());
    for (const auto& [kind, count] : errors.items()) {
        const bool clean = kind.find("HTTP 404") != std::string::npos ||
                           kind.find("HTTP 502") != std::string::npos ||
                           kind.find("HTTP 503") != std::string::npos;
        EXPECT_TRUE(clean) << kind;
    }
    const auto after = cluster.Load(cluster.FrontUrl(), 16, 4.0);
    EXPECT_GT(after.value("completed", 0), 0);
    EXPECT_EQ(Errors(after), 0u) << after.dump();
}

// A server told to stop while it holds live sessions lets every one of them finish.
TEST(ScaleTest, DrainingUnderLoadLosesNoSession) {
    Cluster cluster;
    ASSERT_TRUE(cluster.Ready());
    auto load = cluster.StartLoad(cluster.FrontUrl(), 64, 10.0);
    std::this_thread::sleep_for(4s);
    cluster.Server(0).Signal(SIGTERM);
    const auto report = Cluster::Finish(*load);
    EXPECT_GT(report.value("completed", 0), 0);
    EXPECT_EQ(Errors(report), 0u) << report.dump();
    EXPECT_EQ(cluster.Server(0).ExitStatus(60s), 0) << cluster.Server(0).Errors();
}

} // namespace
} // namespace tavimo
