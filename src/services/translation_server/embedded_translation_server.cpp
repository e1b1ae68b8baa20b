/*
 * Keeps a single translation service for the whole process, built from the bundled lessons sheet,
 * with one mutex around starting and stopping.
 */
#include "services/translation_server/embedded_translation_server.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/resources.h"
#include "services/translation_server/translation_server.h"

namespace tavimo::services {
namespace {

std::mutex g_lock;
std::unique_ptr<TranslationServer> g_server;
std::string g_url;

} // namespace

std::string EmbeddedTranslationServer::Start() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_server) return g_url;
    const std::optional<std::string> sheet = engine::Resources::Instance().LoadText("Generated/lessons");
    if (!sheet) throw std::runtime_error("the lessons sheet Generated/lessons is missing");
    auto server = std::make_unique<TranslationServer>(TranslationServerOptions{}, LessonTexts::Parse(*sheet));
    // A throw here leaves g_server empty, so the next call starts over from the sheet; g_server is
    // set only once the service has its port.
    g_url = server->Start();
    g_server = std::move(server);
    return g_url;
}

void EmbeddedTranslationServer::Stop() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_server.reset();
    g_url.clear();
}

} // namespace tavimo::services
