/*
 * Checks that an address is a web page and hands it to an external program in a child process.
 * Open first collects children that have ended, then checks, starts the program and remembers its
 * process id for a later collection.
 */
#include "engine/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/log.h"

// POSIX leaves this declaration to the program; it passes our environment on to the child.
extern char** environ;

namespace tavimo::engine {
namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool IsWebAddress(std::string_view url) {
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    std::string_view host = url.substr(rest);
    // The host part ends at the first of these characters, or at the end of the text. From
    // "user@host:80/x" the next two steps leave "host:80"; a leading colon would mean a port
    // without a host.
    host = host.substr(0, host.find_first_of("/?#"));
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

UrlOpener& UrlOpener::Instance() {
    static UrlOpener opener;
    return opener;
}

bool UrlOpener::Open(std::string_view url) {
    Reap();
    if (!IsWebAddress(url)) {
        LogWarning("URL opener: refused an address that is not an http or https page");
        return false;
    }
    // A view need not end in a null character and argv wants writable strings, hence the copy.
    std::string address(url);
    std::vector<char*> argv = {program_.data(), address.data(), nullptr};
    pid_t pid = 0;
    // The error number is the return value here, not errno.
    int failed = posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        LogError("URL opener: could not start " + program_ + ": " + std::strerror(failed));
        return false;
    }
    running_.push_back(pid);
    Log("URL opener: opening " + address);
    return true;
}

void UrlOpener::Reap() {
    // With WNOHANG, 0 means still running. An ended child gives its id and an error gives -1; both
    // are dropped from the list.
    std::erase_if(running_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

} // namespace tavimo::engine
