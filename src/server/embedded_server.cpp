#include "server/embedded_server.h"

#include <memory>
#include <mutex>

#include "server/voice_server.h"
#include "voice/lexicon.h"

namespace tavimo::server {
namespace {

std::mutex g_lock;
std::unique_ptr<VoiceServer> g_server; // destroyed (and so stopped) at exit
std::string g_url;

} // namespace

std::string EmbeddedServer::Start() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_server) return g_url;
    VoiceServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.workers = 2;
    options.model_folder = TAVIMO_SPHINX_MODEL_DIR;
    options.shipped_judgement = true;
    // Start-up must not wait for the pronunciations or the model: they load behind the open port.
    auto server = std::make_unique<VoiceServer>(
        options, []() -> const MERAK::LQ::Lexicon& { return MERAK::LQ::Lexicon::Instance(); });
    g_url = server->Start();
    g_server = std::move(server);
    return g_url;
}

void EmbeddedServer::Stop() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_server.reset();
    g_url.clear();
}

} // namespace tavimo::server
