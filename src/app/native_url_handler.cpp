#include "app/native_url_handler.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/frame_callbacks.h"
#include "engine/log.h"

extern char** environ;

namespace MERAK::LQ {
namespace {

using Common::Utils::FrameCallbacks;

NativeUrlHandler::Opener& CurrentOpener() {
    static NativeUrlHandler::Opener opener;
    return opener;
}

// Children that were started and not yet reaped; checked once per frame so none is left a zombie
// and the frame never waits for a browser.
std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

void ReapChildren() {
    std::erase_if(Children(), [](pid_t child) {
        int status = 0;
        pid_t done = waitpid(child, &status, WNOHANG);
        return done == child || (done < 0 && errno == ECHILD);
    });
    if (Children().empty())
        FrameCallbacks::Instance().RemoveEveryFrame(FrameCallbacks::Callback::Free(&ReapChildren));
}

void Spawn(const std::string& program, const std::string& url) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    int failure = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failure != 0) {
        tavimo::engine::LogError("NativeUrlHandler: could not start " + program + ": " +
                                 std::strerror(failure));
        return;
    }
    if (Children().empty())
        FrameCallbacks::Instance().AddEveryFrame(FrameCallbacks::Callback::Free(&ReapChildren));
    Children().push_back(child);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

bool NativeUrlHandler::IsWebAddress(std::string_view url) {
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    std::size_t hostEnd = url.find_first_of("/?#", rest);
    if (hostEnd == std::string_view::npos) hostEnd = url.size();
    if (hostEnd == rest) return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

void NativeUrlHandler::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) return;
    if (CurrentOpener()) {
        CurrentOpener()(url);
    } else {
        tavimo::engine::Log("NativeUrlHandler: open " + url);
    }
}

void NativeUrlHandler::SetOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}

void NativeUrlHandler::UseDesktopOpener(std::string program) {
    SetOpener([program = std::move(program)](const std::string& url) {
        tavimo::engine::Log("NativeUrlHandler: open " + url);
        Spawn(program, url);
    });
}

} // namespace MERAK::LQ
