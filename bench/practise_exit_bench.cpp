// One `tavimo practise ... --say` from start to exit, with the embedded voice server the app starts
// for itself, next to the same run against a voice server already running in this process (which the
// app neither starts nor stops). The difference is what starting and stopping the embedded server
// costs a one-shot run, its wait on the way out included.
// Also the time from quitting to the process's end: the window (what closing it costs the learner,
// needs a display) next to `tavimo console` (the same start-up and saves without a window).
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
// With `output` >= 0, tavimo's standard output goes there.
pid_t StartTavimo(std::vector<std::string> args, int output = -1) {
    args.insert(args.begin(), TAVIMO_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, TAVIMO_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

int ExitStatus(pid_t child) {
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunTavimo(std::vector<std::string> args) {
    return ExitStatus(StartTavimo(std::move(args)));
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

// Runs `tavimo ARGS... --script S` where S lets the app settle for `frames`, prints a line and quits;
// the time from that line to the exit is the iteration's manual time.
void QuitToExit(benchmark::State& state, std::vector<std::string> mode) {
    const fs::path data = fs::temp_directory_path() / ("tavimo-bench-quit-" + std::to_string(::getpid()));
    fs::create_directories(data);
    const fs::path script = data / "quit.script";
    tavimo::engine::WriteFileAtomically(script, "frames 120\n? quitting\nquit\n");
    std::vector<std::string> args = {"--assets", Assets().string(), "--data-dir",
                                     (data / "learner").string()};
    args.insert(args.end(), mode.begin(), mode.end());
    args.insert(args.end(), {"--script", script.string()});
    for (auto _ : state) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = StartTavimo(args, out[1]);
        close(out[1]);
        std::string seen;
        char buffer[256];
        ssize_t read_now = 0;
        while (seen.find("quitting") == std::string::npos &&
               (read_now = read(out[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<std::size_t>(read_now));
        const auto quit = std::chrono::steady_clock::now();
        const int status = ExitStatus(child);
        const auto ended = std::chrono::steady_clock::now();
        close(out[0]);
        if (status != 0 || seen.find("quitting") == std::string::npos) {
            state.SkipWithError("tavimo did not run the quitting script");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ended - quit).count());
    }
    fs::remove_all(data);
}

void WindowQuitToExit(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    QuitToExit(state, {"--size", "360x640"});
}

void ConsoleQuitToExit(benchmark::State& state) {
    QuitToExit(state, {"console"});
}

} // namespace

BENCHMARK(WindowQuitToExit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(ConsoleQuitToExit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(PractiseWithEmbeddedServer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PractiseWithSeparateServer)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Warning);
    return tavimo::bench::RunWithRatios(
        argc, argv,
        {{"PractiseWithEmbeddedServer/iterations:5", "PractiseWithSeparateServer/iterations:5",
          "a run against a server already up; the difference is the embedded server's start and model load, "
          "with no wait on the way out (it was 5 s)"},
         {"WindowQuitToExit/iterations:5/manual_time", "ConsoleQuitToExit/iterations:5/manual_time",
          "the window's quit against the same saves without a window"}});
}
