/*
 * Starts a program with posix_spawn, connects its standard streams to pipes and collects what it
 * writes until it exits or a time limit passes. The constructor leaves pid_ at -1 when anything
 * fails, and the other methods test for that. status_ stays negative until the exit has been
 * collected; from then on the process id is neither signalled nor waited for again. Output read
 * ahead is kept in out_kept_ and err_kept_, so ReadLine, Errors and Finish can be mixed without
 * losing text.
 */
#include "support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavimo::test {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, Input input) {
    // The spawn call wants pointers to writable characters, hence the copy. The pointers stay
    // valid because the strings are not touched again before the spawn.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view inherited(*e);
        const std::string_view name = inherited.substr(0, inherited.find('='));
        // The name must be followed by "=": an entry "PATHX=1" begins with PATH but does not
        // replace it. The size test comes first so that the index stays inside the entry.
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& entry) {
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                   entry[name.size()] == '=';
        });
        if (!replaced) envp.push_back(*e);
    }
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the started program, except for the copies made by dup2
    // below. A program that inherited the write end of its own input would never see that input
    // end.
    const bool piped = pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0 &&
                       (input == Input::Closed || pipe2(in, O_CLOEXEC) == 0);
    // Some pipes may exist already when a later one fails; those are closed, and pid_ remains -1.
    if (!piped) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0) close(fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == Input::Pipe) {
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    } else {
        // "Closed" means an input that is at its end at once. Descriptor 0 stays occupied, so the
        // program's first opened file cannot land on it.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // posix_spawn returns the error number itself and does not search PATH, so the first argument
    // has to be a usable path.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copies of the write ends, or reading would never reach the end
    // of output after the program exits.
    close(out[1]);
    close(err[1]);
    if (in[0] >= 0) close(in[0]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // Lets Errors take what is there without waiting. Standard output stays blocking, since
    // ReadLine is meant to wait.
    fcntl(err_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    // A program whose exit was not collected is killed and then waited for, so that no zombie
    // remains.
    if (pid_ > 0 && status_ < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    CloseInput();
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool ChildProcess::Write(const std::string& text) {
    // A program that stopped reading must fail the write, not end the test with SIGPIPE.
    static const bool ignoring = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignoring;
    std::size_t written = 0;
    // A pipe may accept only part of the text, so the loop goes on from the bytes already written.
    // An interrupted call is repeated.
    while (in_ >= 0 && written < text.size()) {
        const ssize_t n = write(in_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return in_ >= 0;
}

void ChildProcess::CloseInput() {
    if (in_ >= 0) close(in_);
    // Makes a second call harmless; Finish and the destructor both call this.
    in_ = -1;
}

// One read can bring several lines or part of one. The first complete line is handed out and the
// rest waits in out_kept_ for the next call.
std::string ChildProcess::ReadLine() {
    for (;;) {
        const std::size_t end = out_kept_.find('\n');
        if (end != std::string::npos) {
            std::string line = out_kept_.substr(0, end);
            out_kept_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        // At the end of output a last line without a line break is still returned, and later calls
        // give "".
        if (n <= 0) return std::exchange(out_kept_, {});
        out_kept_.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::Signal(int signal) {
    // After the exit has been collected the system may give the same id to another process, so
    // nothing is sent then.
    if (pid_ > 0 && status_ < 0) kill(pid_, signal);
}

int ChildProcess::ExitStatus(std::chrono::milliseconds wait) {
    if (status_ >= 0 || pid_ <= 0) return status_;
    const auto until = std::chrono::steady_clock::now() + wait;
    // Checks before looking at the clock, so a wait of zero still gets one check; Finish relies on
    // this once its time is used up.
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A program ended by SIGTERM (15) gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        Errors(); // keeps the pipe from filling up
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

std::string ChildProcess::Errors() {
    char buffer[4096];
    // Ends when the pipe is empty for now or closed. The text accumulates, so each call returns
    // everything since the start.
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;)
        err_kept_.append(buffer, static_cast<std::size_t>(n));
    return err_kept_;
}

ProgramRun ChildProcess::Finish(std::chrono::duration<double> bound) {
    CloseInput(); // a program reading its input to the end gets there now
    ProgramRun run;
    // Output that ReadLine had already fetched but not handed out comes first.
    run.out = std::exchange(out_kept_, {});
    if (pid_ <= 0) return run;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(bound);
    // Both pipes at once: a program blocked on a full one would never close the other.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}}; // a negative descriptor is not watched
    // Standard error goes into the same store that Errors uses, so text collected earlier stays in
    // front.
    std::string* sinks[2] = {&run.out, &err_kept_};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of output or a real error: poll skips negative descriptors, and the loop
                // ends when both are negative.
                fds[i].fd = -1;
            }
        }
    }
    // A program may close its output and still hang (joining a thread, say).
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    run.status = ExitStatus(std::max(left, std::chrono::milliseconds(0)));
    if (run.status < 0) {
        run.timedOut = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Records the killed program as collected, so the destructor leaves its id alone. The
        // returned status stays -1, with timedOut telling why.
        status_ = 128 + SIGKILL;
    }
    run.err = Errors();
    return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      double boundSeconds) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return ChildProcess(argv).Finish(std::chrono::duration<double>(boundSeconds));
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is zero, which asks the system to choose one; getsockname then tells
    // which. After the close another process may take it, so callers should bind it soon.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace tavimo::test
