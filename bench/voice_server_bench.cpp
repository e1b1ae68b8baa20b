// The voice server as the app meets it: the round trip of one streaming-audio chunk through the app's
// own HTTP client, next to the plain loopback round trip of the same bytes; and the server's resident
// memory after 5,000 whole sessions next to its memory after the first 500.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/folders.h"
#include "engine/http_client.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/speech_synthesizer.h"
#include "ratio_reporter.h"
#include "server/server_metrics.h"
#include "server/voice_server.h"
#include "voice/corvane_request.h"
#include "voice/lexicon.h"

namespace {

using tavimo::engine::HttpClient;
using tavimo::engine::HttpReply;
using tavimo::engine::HttpRequest;

// A sample travels as two bytes, so a full chunk is a body of 10,000 bytes.
constexpr std::size_t kChunkSamples = 5000; // the app's chunk

// Loaded on the first call and kept until the process ends. The assets root has to be set before
// LoadText can look under it, and without a lexicon the program stops, as no server could be made.
const MERAK::LQ::Lexicon& Lexicon() {
    static const MERAK::LQ::Lexicon lexicon = [] {
        tavimo::engine::Resources::Instance().SetRoot(tavimo::engine::ResolveAssetsFolder(std::nullopt));
        const auto text = tavimo::engine::Resources::Instance().LoadText("lexicon");
        if (!text) {
            std::fprintf(stderr, "voice_server_bench: no lexicon in the assets (set TAVIMO_ASSETS)\n");
            std::exit(1);
        }
        return MERAK::LQ::Lexicon(*text);
    }();
    return lexicon;
}

// Started by whichever benchmark asks first and then shared. It runs inside this process and is
// not deleted, so its sessions add up across benchmarks. The callers reach it before their timed
// loop or memory readings, which keeps its start out of the chunk times.
tavimo::server::VoiceServer& Server() {
    static tavimo::server::VoiceServer* server = [] {
        tavimo::server::VoiceServerOptions options;
        options.workers = 4;
        options.max_recognizers = 256;
        options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
        auto* made = new tavimo::server::VoiceServer(options, Lexicon());
        made->Start();
        return made;
    }();
    return *server;
}

// One request through the app's client, waited for the way the command-line modes wait.
HttpReply Send(HttpClient& client, HttpRequest request) {
    // The callback writes into this local variable, so the function must not return before the
    // reply has arrived. The loop below has no other way out; whether the request succeeded is
    // left to the caller to check.
    std::optional<HttpReply> reply;
    client.Start(std::move(request), [&](HttpReply r) { reply = std::move(r); });
    while (!reply) {
        client.WaitForActivity(0.05);
        client.Poll();
    }
    return std::move(*reply);
}

// What later requests need to reach the same recognizer: its id and the cookie that came with its
// creation.
struct Session {
    std::string id;
    std::string cookie;
};

Session Create(HttpClient& client) {
    HttpRequest request;
    request.method = "POST";
    request.url = Server().BaseUrl() + "/api";
    request.headers = {{"Content-type", "application/json"}, {"Accept", "text/plain"}};
    request.body = R"({"type":"create-recognizer","recognizer-type":"speech-verification",)"
                   R"("model-id":"speech-verification","synchronous":false,"transcripts":["HELLO"]})";
    const HttpReply reply = Send(client, request);
    if (!reply.Ok()) {
        std::fprintf(stderr, "voice_server_bench: cannot create a recognizer: %s %s\n", reply.error.c_str(),
                     reply.body.c_str());
        std::exit(1);
    }
    const std::string cookie = reply.Header("Set-Cookie").value_or("");
    // Keeps just the name=value part of the cookie: "a=1; Path=/" becomes "a=1". Without a
    // semicolon find gives npos and substr keeps the whole text, so an absent header stays an
    // empty string.
    return {nlohmann::json::parse(reply.body).at("recognizerID"), cookie.substr(0, cookie.find(';'))};
}

// The reply's content is not looked at, but Send still waits for it, so the deletion has been
// answered before the caller creates the next recognizer.
void Delete(HttpClient& client, const Session& session) {
    HttpRequest request;
    request.method = "POST";
    request.url = Server().BaseUrl() + "/api";
    request.headers = {{"Content-type", "application/json"}, {"Cookie", session.cookie}};
    request.body = R"({"type":"delete-recognizer","recognizer-id":")" + session.id + "\"}";
    Send(client, std::move(request));
}

void ChunkRoundTripThroughTheAppClient(benchmark::State& state) {
    HttpClient client;
    // Zero samples, that is 10,000 bytes of silence; the round trip is measured with the same body
    // each time.
    const std::string chunk(kChunkSamples * 2, '\0');
    Session session = Create(client);
    std::size_t sent = 0;
    for (auto _ : state) {
        // The session is replaced before the 40th, 80th, ... chunk is sent, so the first one takes
        // 39 chunks and later ones at most 40, below the limit. The timer is paused meanwhile,
        // which keeps the delete and create requests out of the chunk's time.
        if (++sent % 40 == 0) { // a recognizer takes 51 chunks at most
            state.PauseTiming();
            Delete(client, session);
            session = Create(client);
            state.ResumeTiming();
        }
        HttpRequest request;
        request.method = "POST";
        request.url = Server().BaseUrl() + "/recognize";
        request.headers = {
            {"event-type", "streaming-audio"}, {"recognizer-id", session.id}, {"Cookie", session.cookie}};
        request.body = chunk;
        if (!Send(client, std::move(request)).Ok()) state.SkipWithError("the chunk was refused");
    }
    Delete(client, session);
}

// The same bytes each way over a loopback TCP connection to a thread that answers at once.
void ChunkRoundTripOverRawTcp(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one. getsockname then writes the
    // chosen port back into the same structure, and connect uses it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Listening starts before the thread does, so the connect below can succeed from the backlog
    // even if accept has not been reached yet.
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Both ends know these fixed sizes, 10,200 bytes out and 120 back, and find the end of a
    // message by counting bytes, with no framing.
    const std::string request(kChunkSamples * 2 + 200, 'x');
    const std::string reply(120, 'y');
    const int yes = 1;
    std::thread answerer([&] {
        const int peer = accept(listener, nullptr, nullptr);
        // Set on both ends. With Nagle's algorithm left on, a small write can wait for the other
        // side's delayed acknowledgement, and that wait would swamp the loopback time being
        // measured.
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::vector<char> buffer(request.size());
        for (;;) {
            std::size_t got = 0;
            // TCP is a byte stream, so one recv may return just part of a request. The answer goes
            // out once all 10,200 bytes are in.
            while (got < request.size()) {
                const ssize_t n = recv(peer, buffer.data() + got, request.size() - got, 0);
                // Zero means the client has closed its end, and this is how the thread finishes.
                // The comma expression closes the socket and still returns void.
                if (n <= 0) return close(peer), void();
                got += static_cast<std::size_t>(n);
            }
            send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::vector<char> buffer(reply.size());
    for (auto _ : state) {
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < reply.size())
            got += static_cast<std::size_t>(recv(fd, buffer.data() + got, reply.size() - got, 0));
    }
    // Must come before the join: the answerer is blocked in recv and leaves its loop when the
    // connection closes. Joining first would wait for ever.
    close(fd);
    answerer.join();
    close(listener);
}

// One whole session as the app runs it, on a kept-alive connection.
bool RunSession(httplib::Client& client, const std::vector<std::string>& chunks) {
    auto created =
        client.Post("/api", R"({"type":"create-recognizer","transcripts":["HELLO"]})", "application/json");
    if (!created || created->status != 200) return false;
    const std::string id = nlohmann::json::parse(created->body).at("recognizerID");
    const std::string set_cookie = created->get_header_value("Set-Cookie");
    const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
    // Posts one event for this recognizer and tells whether it was answered with 200; a request
    // that got no answer counts as a failure too.
    auto event = [&](const char* type, const std::string& body) {
        auto reply =
            client.Post("/recognize", {{"event-type", type}, {"recognizer-id", id}, {"Cookie", cookie}}, body,
                        "application/octet-stream");
        return reply && reply->status == 200;
    };
    for (const std::string& chunk : chunks)
        if (!event("streaming-audio", chunk)) return false;
    // The order matters: the chain stops at the first refusal, so the result is asked for only
    // after the session's end has been accepted. Each event carries a single zero byte as its
    // body.
    if (!event("clear-audio-queue", std::string(1, '\0')) || !event("end-session", std::string(1, '\0')) ||
        !event("get-result", std::string(1, '\0')))
        return false;
    auto deleted =
        client.Post("/api", {{"Cookie", cookie}},
                    R"({"type":"delete-recognizer","recognizer-id":")" + id + "\"}", "application/json");
    return deleted && deleted->status == 200;
}

// Four threads draw from one counter until it reaches count. With 500, the values 0 to 499 each
// start one session and every thread stops at its first value from 500 on, so exactly 500 run. A
// failed session is counted and the rest go on.
void RunSessions(int count, const std::vector<std::string>& chunks, std::atomic<int>& failed) {
    constexpr int kClients = 4;
    std::atomic<int> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            // One client per thread, so each keeps its own connection open across its sessions.
            httplib::Client client("127.0.0.1", Server().Port());
            client.set_keep_alive(true);
            while (next++ < count)
                if (!RunSession(client, chunks)) ++failed;
        });
    }
    // All clients are finished before this returns, so the caller reads the memory with no session
    // of theirs in progress.
    for (std::thread& client : clients)
        client.join();
}

void MemoryOverFiveThousandSessions(benchmark::State& state) {
    const auto speech = tavimo::engine::SpeechSynthesizer::Instance().Speak("hello");
    std::vector<std::string> chunks;
    // The last chunk may be shorter: 12,000 samples become chunks of 5000, 5000 and 2000.
    for (std::size_t at = 0; at < speech.samples.size(); at += kChunkSamples) {
        const std::size_t end = std::min(speech.samples.size(), at + kChunkSamples);
        chunks.push_back(MERAK::SRQ::VoiceRecognition::CorvaneRequest::ToPcm16(
            std::span<const float>(speech.samples.data() + at, end - at)));
    }
    for (auto _ : state) {
        std::atomic<int> failed{0};
        RunSessions(500, chunks, failed);
        // The baseline is taken after 500 sessions, when one-time allocations such as the server's
        // start are already included, so the later difference shows growth with the number of
        // sessions.
        const double after_500 = static_cast<double>(tavimo::server::ResidentBytes()) / 1e6;
        // 4500 more on the same server make 5000 in all. failed runs on over both calls.
        RunSessions(4500, chunks, failed);
        const double after_5000 = static_cast<double>(tavimo::server::ResidentBytes()) / 1e6;
        state.counters["MB_after_500"] = after_500;
        state.counters["MB_after_5000"] = after_5000;
        state.counters["failed"] = failed.load();
        // The change is relative to the first reading: 200.0 MB growing to 210.0 MB prints +5.0%.
        // The goal is printed for the reader and does not affect the exit status.
        std::printf(
            "resident memory: %.1f MB after 500 sessions, %.1f MB after 5000: %+.1f%% (goal: within 10%%)\n",
            after_500, after_5000, 100.0 * (after_5000 - after_500) / after_500);
    }
}

} // namespace

BENCHMARK(ChunkRoundTripThroughTheAppClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkRoundTripOverRawTcp)->Unit(benchmark::kMicrosecond);
// One iteration already runs 5000 sessions, so the count is fixed instead of letting the library
// choose it.
BENCHMARK(MemoryOverFiveThousandSessions)->Unit(benchmark::kSecond)->Iterations(1);

// Just the two round trips form a ratio pair; the memory benchmark prints its own comparison.
int main(int argc, char** argv) {
    tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Warning);
    return tavimo::bench::RunWithRatios(argc, argv,
                                        {{"ChunkRoundTripThroughTheAppClient", "ChunkRoundTripOverRawTcp",
                                          "goal: no 40 ms stall, within 20x"}});
}
