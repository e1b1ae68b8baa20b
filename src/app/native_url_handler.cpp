/*
 * Filters an address, logs it and passes it to the one opener the whole process shares.
 */
#include "app/native_url_handler.h"

#include "engine/log.h"
#include "engine/url_opener.h"

namespace MERAK::LQ {
namespace {

NativeUrlHandler::Opener& CurrentOpener() {
    static NativeUrlHandler::Opener opener;
    return opener;
}

} // namespace

void NativeUrlHandler::OpenURL(const std::string& url) {
    if (!tavimo::engine::IsWebAddress(url)) return;
    tavimo::engine::Log("NativeUrlHandler: open " + url);
    // An empty std::function tests false; calling it would throw std::bad_function_call, so
    // without an opener the log is all.
    if (CurrentOpener()) CurrentOpener()(url);
}

void NativeUrlHandler::SetOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}

void NativeUrlHandler::UseDesktopOpener() {
    SetOpener([](const std::string& url) { tavimo::engine::UrlOpener::Instance().Open(url); });
}

} // namespace MERAK::LQ
