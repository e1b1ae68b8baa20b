/*
 * Runs the translation service in the foreground until a signal ends it. The command's callback
 * calls RunTranslateServer, which checks the address, loads the lessons sheet, blocks the stop
 * signals, starts the server and then waits. It returns 2 for a malformed address, 1 for a missing
 * sheet or an exception, and 0 after a normal stop.
 */
#include "cli/translate_server_command.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include <pthread.h>

#include <CLI/CLI.hpp>

#include "cli/listen_address.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "services/translation_server/translation_server.h"

namespace tavimo::cli {
namespace {

int RunTranslateServer(const std::string& listen, const CommonOptions& common) {
    services::TranslationServerOptions options;
    if (!SplitListenAddress(listen, options.host, options.port)) {
        std::fprintf(stderr, "translate-server: --listen wants ADDRESS:PORT, not \"%s\"\n", listen.c_str());
        return 2;
    }
    // The root must be set before the sheet is loaded, since resource names are looked up beneath
    // it.
    engine::Resources::Instance().SetRoot(engine::ResolveAssetsFolder(common.assets));
    const std::optional<std::string> sheet = engine::Resources::Instance().LoadText("Generated/lessons");
    if (!sheet) {
        std::fprintf(stderr,
                     "translate-server: the lessons sheet Generated/lessons is missing from the assets\n");
        return 1;
    }
    // As for the voice server: the signals stay blocked in every thread and this one takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the server is created: new threads inherit the mask, and a thread without
    // it could take the signal and end the process before Stop runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        services::TranslationServer server(options, services::LessonTexts::Parse(*sheet));
        std::printf("%s\n", server.Start().c_str());
        // Standard output is buffered when it is a pipe, so without the flush a parent process
        // waiting for the address would not see it.
        std::fflush(stdout);
        int signal = 0;
        sigwait(&signals, &signal);
        engine::Log("TRANSLATION SERVER: stopping on signal " + std::to_string(signal));
        server.Stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "translate-server: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

void AddTranslateServerCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    // Held by a shared pointer because the option writes to it and the callback reads it after
    // this function has returned.
    auto listen = std::make_shared<std::string>("127.0.0.1:8766");
    CLI::App* command = app.add_subcommand("translate-server", "run the translation service on its own");
    command->add_option("--listen", *listen, "address and port to listen on (loopback by default)")
        ->capture_default_str();
    command->callback([listen, &common, &exit_code] { exit_code = RunTranslateServer(*listen, common); });
}

} // namespace tavimo::cli
