/*
 * Runs the voice server in the foreground and turns termination signals into an orderly stop. The
 * main thread fills the server's options, blocks the signals, starts the server and then waits:
 * SIGINT leads straight to Stop, SIGTERM through a drain first. Both waits use the same signal set
 * that was blocked. A malformed listen address is answered before the server is built; exceptions
 * from building or running it are logged and give exit code 1.
 */
#include "cli/voice_server_command.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include <pthread.h>

#include <CLI/CLI.hpp>

#include "cli/listen_address.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "server/voice_server.h"
#include "voice/lexicon.h"

namespace tavimo::cli {
namespace {

struct VoiceServerArguments {
    std::string listen = "127.0.0.1:8765";
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the floor of
    // one worker.
    int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::size_t max_recognizers = 64;
    int idle_timeout = 60;
    int drain_seconds = 30;
    std::string model = TAVIMO_SPHINX_MODEL_DIR;
    bool settings_alone = false; // without the shipped calibration and frame classifier
};

sigset_t TerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// New sessions are refused while the live ones finish, for up to `longest`; a second signal ends the
// wait at once.
void Drain(server::VoiceServer& voice_server, const sigset_t& signals, std::chrono::seconds longest) {
    // Refusing new sessions comes first, or the live count might never reach zero.
    voice_server.BeginDrain();
    engine::Log("VOICE SERVER: draining " + std::to_string(voice_server.LiveRecognizers()) +
                " live recognizers for up to " + std::to_string(longest.count()) + " s");
    // With `longest` at 0 the loop is not entered, and sessions still live are reported at once.
    const auto until = std::chrono::steady_clock::now() + longest;
    // 100,000,000 nanoseconds, a tenth of a second: sigtimedwait doubles as the sleep between
    // looks at the live count.
    const timespec poll{0, 100 * 1000 * 1000};
    while (voice_server.LiveRecognizers() > 0 && std::chrono::steady_clock::now() < until) {
        // A positive result is a signal number; a time-out gives -1 and the loop goes on.
        // Returning here skips the warning below, and the caller proceeds to Stop.
        if (sigtimedwait(&signals, nullptr, &poll) > 0) return;
    }
    if (voice_server.LiveRecognizers() > 0)
        engine::LogWarning("VOICE SERVER: " + std::to_string(voice_server.LiveRecognizers()) +
                           " recognizers still live at the end of the drain");
}

int RunVoiceServer(const VoiceServerArguments& arguments, const CommonOptions& common) {
    server::VoiceServerOptions options;
    if (!SplitListenAddress(arguments.listen, options.host, options.port)) {
        std::fprintf(stderr, "voice-server: --listen wants ADDRESS:PORT, not \"%s\"\n",
                     arguments.listen.c_str());
        return 2;
    }
    options.workers = arguments.workers;
    options.max_recognizers = arguments.max_recognizers;
    options.idle_timeout = std::chrono::seconds(arguments.idle_timeout);
    options.model_folder = arguments.model;
    options.shipped_judgement = !arguments.settings_alone;
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    // Stopping the server is no work for a signal handler: the signals stay blocked in every thread
    // (the server's threads inherit the mask) and this thread takes them with sigwait.
    const sigset_t signals = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        // Built after the mask is set: a thread without it could receive SIGTERM with its default
        // action, which ends the whole process undrained.
        server::VoiceServer voice_server(options, MERAK::LQ::Lexicon::Instance());
        const std::string url = voice_server.Start();
        std::printf("%s\n", url.c_str());
        // When stdout is a pipe, the line would otherwise sit in the buffer while the server runs,
        // and a program waiting for the URL would not see it.
        std::fflush(stdout);
        int signal = 0;
        // A signal that came during start-up was blocked and is still pending, so it is taken here
        // at once.
        sigwait(&signals, &signal);
        if (signal == SIGTERM) Drain(voice_server, signals, std::chrono::seconds(arguments.drain_seconds));
        engine::Log("VOICE SERVER: stopping on signal " + std::to_string(signal));
        voice_server.Stop();
    } catch (const std::exception& error) {
        engine::LogError(std::string("voice-server: ") + error.what());
        return 1;
    }
    return 0;
}

} // namespace

void AddVoiceServerCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    // Shared with the callback, which runs during parsing, after this function has returned;
    // `common` and `exit_code` are captured by reference and must still exist then.
    auto arguments = std::make_shared<VoiceServerArguments>();
    CLI::App* command = app.add_subcommand("voice-server", "run the voice server on its own");
    command->add_option("--listen", arguments->listen, "address and port to listen on (loopback by default)")
        ->capture_default_str();
    command
        ->add_option("--workers", arguments->workers,
                     "decoding threads, each with its own decoder (default: cores)")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    command->add_option("--max-recognizers", arguments->max_recognizers, "live recognizers at most")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    command->add_option("--idle-timeout", arguments->idle_timeout, "seconds before an idle recognizer goes")
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
    command
        ->add_option("--drain-seconds", arguments->drain_seconds,
                     "on SIGTERM, seconds to let live sessions finish while new ones are refused")
        ->check(CLI::Range(0, 86400))
        ->capture_default_str();
    command->add_flag("--settings-alone", arguments->settings_alone,
                      "judge phones by the settings alone, without the shipped score calibration and frame "
                      "classifier");
    command->add_option("--model", arguments->model, "PocketSphinx en-us model folder")
        ->capture_default_str();
    command->callback([arguments, &common, &exit_code] { exit_code = RunVoiceServer(*arguments, common); });
}

} // namespace tavimo::cli
