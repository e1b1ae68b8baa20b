// One `tavimo practise ... --say` from start to exit, with the embedded voice server the app starts
// for itself, next to the same run against a voice server already running in this process (which the
// app neither starts nor stops). The difference is what starting and stopping the embedded server
// costs a one-shot run, its wait on the way out included.
// The assets come from TAVIMO_ASSETS or the folder next to the program, as for the app.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/folders.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "ratio_reporter.h"
#include "server/voice_server.h"
#include "voice/lexicon.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kPrompt = "It was good for me";

fs::path Assets() {
    return tavimo::engine::ResolveAssetsFolder(std::nullopt);
}

// Runs tavimo to its end with its output thrown away; its exit status, or -1.
int RunTavimo(std::vector<std::string> args) {
    args.insert(args.begin(), TAVIMO_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, TAVIMO_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Practise(benchmark::State& state, const std::vector<std::string>& extra) {
    const fs::path data = fs::temp_directory_path() / ("tavimo-bench-" + std::to_string(::getpid()));
    std::vector<std::string> args = {"--assets", Assets().string(), "--data-dir", data.string(),
                                     "practise", kPrompt,           "--say"};
    args.insert(args.end(), extra.begin(), extra.end());
    for (auto _ : state) {
        if (RunTavimo(args) != 0) state.SkipWithError("practise failed");
    }
    fs::remove_all(data);
}

void PractiseWithEmbeddedServer(benchmark::State& state) {
    Practise(state, {});
}

void PractiseWithSeparateServer(benchmark::State& state) {
    static const MERAK::LQ::Lexicon lexicon(
        tavimo::engine::ReadWholeFile(Assets() / "lexicon", 256u << 20).value_or(std::string()));
    tavimo::server::VoiceServerOptions options;
    options.workers = 2;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    tavimo::server::VoiceServer server(options, lexicon);
    const std::string url = server.Start();
    Practise(state, {"--voice-server", url});
}

} // namespace

BENCHMARK(PractiseWithEmbeddedServer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PractiseWithSeparateServer)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Warning);
    return tavimo::bench::RunWithRatios(
        argc, argv,
        {{"PractiseWithEmbeddedServer/iterations:5", "PractiseWithSeparateServer/iterations:5",
          "a run against a server already up; the difference is the embedded server's start and model load, "
          "with no wait on the way out (it was 5 s)"}});
}
