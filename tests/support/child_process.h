#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tavimo::test {

// What one finished run of a program did.
struct ProgramRun {
    // The exit status, 128 + the signal for a program killed by one; -1 when it did not start or was
    // still running at its bound (then timedOut).
    int status = -1;
    bool timedOut = false;
    std::string out; // standard output
    std::string err; // standard error
};

// A program started without a shell, its standard output and error on pipes and its standard input
// closed (or a pipe to write to), for tests of servers and command-line modes. Killed at
// destruction if it is still running.
class ChildProcess {
public:
    enum class Input { Closed, Pipe };

    // `arguments` start with the program's path. `environment` entries ("NAME=value") are added to
    // this process's own, replacing a variable of the same name.
    explicit ChildProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {}, Input input = Input::Closed);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line of standard output without its line end; "" at the end of output.
    std::string ReadLine();
    // Writes to standard input (Input::Pipe); false when the program no longer reads it.
    bool Write(const std::string& text);
    // Ends standard input, as a terminal's end of file does.
    void CloseInput();
    void Signal(int signal);
    // The exit status (128 + the signal for one killed), or -1 if it has not ended within `wait`.
    int ExitStatus(std::chrono::milliseconds wait);
    // What the program wrote to standard error so far (once it has ended, all of it).
    std::string Errors();
    // Ends standard input, reads standard output (what ReadLine has not taken) and standard error to
    // their ends and waits for the exit. A program still running after `bound` is killed: the bound only
    // keeps a hanging program from hanging the test.
    ProgramRun Finish(std::chrono::duration<double> bound);

private:
    pid_t pid_ = -1;
    int status_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_kept_;
    std::string err_kept_;
};

// Runs `program` with `arguments` to its end (see ChildProcess::Finish).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      double boundSeconds = 60.0);

// A loopback TCP port that was free a moment ago.
int FreePort();

} // namespace tavimo::test
