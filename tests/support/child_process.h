#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tavimo::test {

// A program run in the background with its standard output and error on pipes, for tests of
// servers and command-line modes that must be signalled or outlive one call. Killed at destruction
// if it is still running.
class ChildProcess {
public:
    // `environment` entries ("NAME=value") are added to this process's own.
    explicit ChildProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line of standard output without its line end; "" at the end of output.
    std::string ReadLine();
    // Everything left on standard output (blocks until the program closes it).
    std::string ReadAll();
    void Signal(int signal);
    // The exit status (128 + the signal for one killed), or -1 if it has not ended within `wait`.
    int ExitStatus(std::chrono::milliseconds wait);
    // What the program wrote to standard error so far (once it has ended, all of it).
    std::string Errors();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_kept_;
    std::string err_kept_;
};

// A loopback TCP port that was free a moment ago.
int FreePort();

} // namespace tavimo::test
