/*
 * Runs the peer program as a child process and turns its printed output into results for the
 * tests. Writing happens once per process into a folder that later callers share; checking starts
 * a new run for the folder it is given. Without TAVIMO_MONO the peer counts as unavailable and a
 * run reports status -1.
 */
#include "peer_program.h"

#include <memory>
#include <stdexcept>

#include "support/child_process.h"
#include "support/test_folders.h"

namespace tavimo::test {
namespace {

// The peer's standard output and error together, as it wrote them for a person to read.
std::string Run(const std::string& verb, const std::filesystem::path& folder, int* status) {
#ifdef TAVIMO_MONO
    // The bound only keeps a hanging runtime from hanging the tests; a cold start takes seconds.
    const ProgramRun run = RunProgram(TAVIMO_MONO, {TAVIMO_NRBF_PEER, verb, folder.string()}, 600.0);
    // A status of -1 is also possible after a timeout, so the two are told apart: only a failed
    // start throws here.
    if (run.status == -1 && !run.timedOut) throw std::runtime_error("cannot start the peer");
    *status = run.status;
    return run.out + run.err;
#else
    (void)verb;
    (void)folder;
    *status = -1;
    return {};
#endif
}

} // namespace

bool PeerAvailable() {
#ifdef TAVIMO_MONO
    return std::filesystem::exists(TAVIMO_MONO) && std::filesystem::exists(TAVIMO_NRBF_PEER);
#else
    return false;
#endif
}

const std::filesystem::path& PeerWrittenFiles() {
    static TempFolder folder;
    // If this initialiser throws, the static stays uninitialised and the next call runs the peer
    // again.
    static bool written = [] {
        int status = 0;
        const std::string output = Run("write", folder.path(), &status);
        if (status != 0) throw std::runtime_error("the peer failed to write its files: " + output);
        return true;
    }();
    (void)written;
    return folder.path();
}

std::map<std::string, std::string> PeerCheck(const std::filesystem::path& folder) {
    int status = 0;
    const std::string output = Run("check", folder, &status);
    std::map<std::string, std::string> results;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("OK ", 0) == 0) {
            results[line.substr(3)] = "OK";
        } else if (line.rfind("FAIL ", 0) == 0) {
            const size_t colon = line.find(':');
            // For "FAIL voiceprint: reason" the colon is at 15, so the name is the 10 characters
            // from 5 and the reason starts at 17, past the colon and space.
            results[line.substr(5, colon - 5)] = line.substr(colon + 2);
        } else if (!line.empty()) {
            // Other lines, such as runtime messages, are gathered under a key that is no sample's
            // file name.
            results["(peer)"] += line + " ";
        }
    }
    return results;
}

} // namespace tavimo::test
