/*
 * Keeps a fixed number of recognition sessions open against a voice server and turns how they
 * ended into one JSON report. The arguments are checked and the recordings loaded first; then a
 * single loop refills free places, runs frames and waits briefly. The client's callbacks count the
 * endings in figures shared by the whole run, without a lock, so they have to run on the loop's
 * thread. After the deadline no session is started, but the live ones are waited for. Text and
 * JSON output come from the same report.
 */
#include "cli/voice_load_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/clock.h"
#include "engine/folders.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "model/globals.h"
#include "server/voice_evaluation.h"
#include "voice/corvane.h"
#include "voice/corvane_request.h"
#include "voice/lexicon.h"
#include "voice/recognizer_type.h"

namespace tavimo::cli {
namespace {

using MERAK::SRQ::VoiceRecognition::CorvaneRequest;
using Clock = std::chrono::steady_clock;

// The app's microphone chunk.
constexpr std::size_t kChunkSamples = 5000;

struct VoiceLoadArguments {
    std::string url;
    std::string corpus;
    int sessions = 1;
    double seconds = 10.0;
    bool json = false;
};

// Once RunLoad returns, started equals completed plus unrecognized plus the sum of errors, since a
// session ends in one of the three: 20 started may be 17 completed, 2 unrecognized and 1 error.
struct LoadFigures {
    std::size_t started = 0;
    std::size_t completed = 0;                 // a result with a token stream
    std::size_t unrecognized = 0;              // a result without one (the server heard no speech)
    std::map<std::string, std::size_t> errors; // by the client's message
    std::vector<double> latencies;             // start of a session to its result, seconds
    double audio_seconds = 0.0;                // of the sessions that completed
    double wall_seconds = 0.0;
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Starts one session of `recording` through the app's client: all its chunks at once, then the end.
void StartSession(const server::EvaluationRecording& recording, LoadFigures& figures, std::size_t& live) {
    auto session = CorvaneRequest::Create({server::JoinKeys(recording.keys)},
                                          MERAK::SRQ::VoiceRecognition::Recognizer_Type::SPEECH_VERIFICATION);
    // Both callbacks hold this one flag, so the first to come settles the session and a later one
    // is ignored. Counting an ending twice could take `live` below zero, which wraps to a huge
    // number and keeps RunLoad from finishing.
    auto done = std::make_shared<bool>(false);
    const auto started = Clock::now();
    const double audio = static_cast<double>(recording.samples.size()) / 16000.0;
    session->OnComplete = [&figures, &live, done, started,
                           audio](CorvaneRequest&, const MERAK::SRQ::VoiceRecognition::Message& message) {
        if (*done) return;
        *done = true;
        --live;
        // A message without results is read as an empty list; like a result of another kind or one
        // without token correctness, it leaves the session unrecognized, with no latency or audio
        // added.
        bool tokens = false;
        for (const auto& result :
             message.results.value_or(std::vector<MERAK::SRQ::VoiceRecognition::Result>{}))
            tokens = tokens ||
                     (result.corvane_object == "speech_verification_results" && result.token_correctness);
        if (!tokens) {
            ++figures.unrecognized;
            return;
        }
        ++figures.completed;
        figures.audio_seconds += audio;
        figures.latencies.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    };
    session->OnError = [&figures, &live, done](CorvaneRequest&, const std::string& message) {
        if (*done) return;
        *done = true;
        --live;
        ++figures.errors[message];
    };
    // Counted before Start, so that a callback arriving while the session is still being fed finds
    // `live` already raised.
    ++figures.started;
    ++live;
    session->Start();
    // 12,000 samples go out as 5,000, 5,000 and 2,000. Nothing paces the chunks to the speed of
    // speech, so the latency does not include the recording's playing time.
    for (std::size_t at = 0; at < recording.samples.size(); at += kChunkSamples) {
        const std::size_t end = std::min(recording.samples.size(), at + kChunkSamples);
        session->SendData(std::span<const float>(recording.samples.data() + at, end - at));
    }
    session->End();
}

LoadFigures RunLoad(const VoiceLoadArguments& arguments,
                    const std::vector<server::EvaluationRecording>& corpus) {
    engine::ObjectTree tree;
    engine::SteadyClock clock;
    engine::FrameLoop loop(tree, clock);
    auto& globals = MERAK::Common::Model::Globals::Instance();
    globals.Set("runtime.corvane.override.url", arguments.url);
    globals.Set("runtime.corvane.override", true);
    // The callbacks keep references to `figures` and `live`, so both have to last until the loop
    // below has seen the last session end.
    LoadFigures figures;
    std::size_t live = 0;
    std::size_t next = 0;
    const auto begin = Clock::now();
    const auto until =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(arguments.seconds));
    // Sessions end by themselves: a result, an error, or the client's own time-out after End.
    while (Clock::now() < until || live > 0) {
        // Fills the free places in one pass, checking the time before each start. Recordings are
        // taken in turn: with three, sessions use 0, 1, 2, 0 and so on. An empty corpus would make
        // the remainder divide by zero; RunVoiceLoad turns that away first.
        while (Clock::now() < until && live < static_cast<std::size_t>(arguments.sessions))
            StartSession(corpus[next++ % corpus.size()], figures, live);
        loop.RunFrame();
        loop.Http().WaitForActivity(0.005);
    }
    // Includes the wait for the last sessions: with 10 seconds asked for and the last result at
    // 12.5, 50 completed sessions make 4 per second, not 5.
    figures.wall_seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return figures;
}

nlohmann::ordered_json Report(const VoiceLoadArguments& arguments, const LoadFigures& figures) {
    // Made an object outright, since a default JSON value is null and a run without errors would
    // then print null instead of {}.
    nlohmann::ordered_json errors = nlohmann::ordered_json::object();
    for (const auto& [kind, count] : figures.errors)
        errors[kind] = count;
    const double wall = std::max(figures.wall_seconds, 1e-9);
    return {{"url", arguments.url},
            {"sessions_at_once", arguments.sessions},
            {"seconds", figures.wall_seconds},
            {"started", figures.started},
            {"completed", figures.completed},
            {"no_speech_heard", figures.unrecognized},
            {"errors", errors},
            {"latency_seconds",
             {{"p50", Percentile(figures.latencies, 0.5)},
              {"p90", Percentile(figures.latencies, 0.9)},
              {"p99", Percentile(figures.latencies, 0.99)},
              {"max", Percentile(figures.latencies, 1.0)}}},
            {"sessions_per_second", static_cast<double>(figures.completed) / wall},
            {"audio_seconds_per_second", figures.audio_seconds / wall}};
}

// The key names have to match those in Report: reading a missing key through a const JSON object
// is undefined behaviour, not an empty value.
void PrintText(const nlohmann::ordered_json& report) {
    std::printf("%d sessions at once against %s for %.1f s\n", report["sessions_at_once"].get<int>(),
                report["url"].get<std::string>().c_str(), report["seconds"].get<double>());
    std::printf("  started %zu, completed %zu, no speech heard %zu\n", report["started"].get<std::size_t>(),
                report["completed"].get<std::size_t>(), report["no_speech_heard"].get<std::size_t>());
    for (const auto& [kind, count] : report["errors"].items())
        std::printf("  error x%zu: %s\n", count.get<std::size_t>(), kind.c_str());
    const auto& latency = report["latency_seconds"];
    std::printf("  latency p50 %.3f s, p90 %.3f s, p99 %.3f s, max %.3f s\n", latency["p50"].get<double>(),
                latency["p90"].get<double>(), latency["p99"].get<double>(), latency["max"].get<double>());
    std::printf("  throughput %.2f sessions/s, %.1f s of audio/s\n",
                report["sessions_per_second"].get<double>(),
                report["audio_seconds_per_second"].get<double>());
}

int RunVoiceLoad(const VoiceLoadArguments& arguments, const CommonOptions& common) {
    if (arguments.url.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "voice-load: --url wants an http:// address, not \"%s\"\n",
                     arguments.url.c_str());
        return 2;
    }
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    std::vector<server::EvaluationRecording> corpus;
    std::size_t skipped = 0;
    try {
        corpus = server::LoadEvaluationFolder(arguments.corpus, MERAK::LQ::Lexicon::Instance(), skipped);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "voice-load: %s\n", error.what());
        return 1;
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "voice-load: no usable recording in %s (%zu skipped)\n",
                     arguments.corpus.c_str(), skipped);
        return 1;
    }
    const nlohmann::ordered_json report = Report(arguments, RunLoad(arguments, corpus));
    if (arguments.json) {
        std::printf("%s\n", report.dump(2).c_str());
    } else {
        PrintText(report);
    }
    // Only client errors give 2; sessions in which no speech was heard leave the exit code at 0.
    return report["errors"].empty() ? 0 : 2;
}

} // namespace

void AddVoiceLoadCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    // The options write into this object and the callback shares its ownership, so it outlives
    // this function. `common` and `exit_code` are held by reference and must last until parsing is
    // done.
    auto arguments = std::make_shared<VoiceLoadArguments>();
    CLI::App* command =
        app.add_subcommand("voice-load", "put a voice server under load with real recordings");
    command->add_option("--url", arguments->url, "the voice server's base address (http://HOST:PORT)")
        ->required();
    command->add_option("--corpus", arguments->corpus, "folder with `text` and `wav/ID.wav`")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->add_option("--sessions", arguments->sessions, "sessions running at once")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str();
    command->add_option("--seconds", arguments->seconds, "how long new sessions are started")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    command->add_flag("--json", arguments->json, "print the figures as JSON");
    command->callback([arguments, &common, &exit_code] { exit_code = RunVoiceLoad(*arguments, common); });
}

} // namespace tavimo::cli
