#pragma once

#include <string>
#include <vector>

namespace tavimo::test {

// What one run of the `tavimo` program did.
struct TavimoRun {
    int status = -1;       // the exit status; -1 when it was killed or did not start
    bool timedOut = false; // it was still running at the bound and was killed
    std::string out;       // standard output
    std::string err;       // standard error
};

// Runs the built `tavimo` with `args` (no shell) and standard input closed. A run still going after
// `boundSeconds` is killed: the bound only keeps a hanging program from hanging the test.
TavimoRun RunTavimo(const std::vector<std::string>& args, double boundSeconds = 60.0);

// Runs a shell command line and returns what it wrote to standard output (empty when it cannot start).
std::string RunCommand(const std::string& command);

} // namespace tavimo::test
