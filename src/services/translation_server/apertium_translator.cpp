/*
 * Translates text by running an external command-line program as a filter, with the text on its
 * standard input and the result read from its standard output. A language is first mapped to an
 * installed pair, then RunFilter starts the child and moves data both ways in one poll loop, and
 * finally the output's whitespace is tidied. Failures come back as no value together with an error
 * text. The translator object holds only its settings, and every translation starts a new process.
 */
#include "services/translation_server/apertium_translator.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavimo::services {
namespace {

struct PairEntry {
    const char* language;
    const char* pair;
};
// The pair names follow no single pattern, so they are listed and not derived from the language.
// Their order is also the order of Languages().
constexpr PairEntry kPairs[] = {{"es", "eng-spa"}, {"ca", "eng-cat"}, {"gl", "en-gl"}};

// Closes what it holds when it goes.
struct Descriptor {
    // -1 means nothing is held, which makes Close harmless to repeat. A copy would close the same
    // descriptor twice, so objects are built in place.
    int fd = -1;
    ~Descriptor() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the whole app: the signal
// is held back for this thread while writing and a pending one taken away.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t n = ::write(fd, data, size);
    const int saved = errno;
    if (n < 0 && saved == EPIPE) {
        // The zero time-out only collects a signal that is already pending. Left pending, it would
        // be delivered as soon as the old mask returns.
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The caller decides by errno what a failed write means, so the calls made since must not
    // change it.
    errno = saved;
    return n;
}

// Turns each run of whitespace into one space and drops it at both ends: " a \n b\n" becomes "a
// b". The space is written only when another character follows, so none trails.
std::string Tidy(std::string_view text) {
    std::string tidy;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !tidy.empty();
            continue;
        }
        if (blank) tidy += ' ';
        blank = false;
        tidy += c;
    }
    return tidy;
}

// Runs `argv` with `input` on its standard input and returns its standard output, or no value and
// `error`. The child is killed when it outlives `timeout` or writes more than `max_output` bytes.
std::optional<std::string> RunFilter(const std::vector<std::string>& argv, std::string_view input,
                                     std::chrono::milliseconds timeout, std::size_t max_output,
                                     std::string& error) {
    int in_pipe[2];
    int out_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the child, which gets only the duplicates
    // made below. A child holding its own write end of the input would never see that input end.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    Descriptor child_in{in_pipe[0]}, to_child{in_pipe[1]};
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    Descriptor from_child{out_pipe[0]}, child_out{out_pipe[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child_in.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_out.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return std::nullopt;
    }
    // The parent drops the child's ends: its copy of the output's write end would keep reads from
    // ever reaching the end, and its copy of the input's read end would hide that the child
    // stopped reading. Writing is then made non-blocking, since a blocked write could wait on a
    // child that is itself blocked on full output.
    child_in.Close();
    child_out.Close();
    ::fcntl(to_child.fd, F_SETFL, O_NONBLOCK);

    std::string output;
    std::size_t written = 0;
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (from_child.fd >= 0) {
        // Many filters answer only at the end of their input. Empty input is closed on the first
        // pass.
        if (to_child.fd >= 0 && written == input.size()) to_child.Close(); // end of the input
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = argv[0] + " took longer than " + std::to_string(timeout.count()) + " ms";
            killed = true;
            break;
        }
        pollfd fds[2] = {{from_child.fd, POLLIN, 0}, {to_child.fd, POLLOUT, 0}};
        // The second entry is polled only while the input is open; otherwise its revents stays 0.
        const int ready = ::poll(fds, to_child.fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            error = std::string("cannot wait for the translator: ") + std::strerror(errno);
            killed = true;
            break;
        }
        // A time-out or an interrupted wait goes back to the top, where the deadline is checked
        // again.
        if (ready <= 0) continue;
        if (to_child.fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n =
                WriteWithoutSigpipe(to_child.fd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                to_child.Close(); // it stopped reading
        }
        // A hang-up can arrive with data still unread, so reading goes on until read returns 0.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::read(from_child.fd, buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, static_cast<std::size_t>(n));
                // Checked after appending, so exactly `max_output` bytes are accepted and one more
                // ends the run.
                if (output.size() > max_output) {
                    error = argv[0] + " wrote more than " + std::to_string(max_output) + " bytes";
                    killed = true;
                    break;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                from_child.Close();
            }
        }
    }
    // The kill comes before the wait, which could otherwise block on a child that is still
    // running. The wait is needed on both paths, or the ended child would remain as a zombie.
    if (killed) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed) return std::nullopt;
    // A child ended by a signal has no exit code and is reported as status -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error =
            argv[0] + " failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return std::nullopt;
    }
    return output;
}

} // namespace

ApertiumTranslator::ApertiumTranslator(ApertiumSettings settings) : settings_(std::move(settings)) {}

std::optional<std::string> ApertiumTranslator::Pair(std::string_view language) const {
    for (const PairEntry& entry : kPairs) {
        if (language != entry.language) continue;
        std::error_code ec;
        // "es" needs the file "eng-spa.mode" in the modes folder. The error-code form makes a
        // failed lookup count as not installed instead of throwing, and looking on every call
        // picks up later changes.
        if (!std::filesystem::exists(settings_.modes / (std::string(entry.pair) + ".mode"), ec))
            return std::nullopt;
        return entry.pair;
    }
    return std::nullopt;
}

std::vector<std::string> ApertiumTranslator::Languages() const {
    std::vector<std::string> languages;
    for (const PairEntry& entry : kPairs) {
        if (Pair(entry.language)) languages.emplace_back(entry.language);
    }
    return languages;
}

bool ApertiumTranslator::Supports(std::string_view language) const {
    return Pair(language).has_value();
}

std::optional<std::string> ApertiumTranslator::Translate(std::string_view language, std::string_view text,
                                                         std::string& error) const {
    const std::optional<std::string> pair = Pair(language);
    if (!pair) {
        error = "no translation into \"" + std::string(language) + "\" is installed";
        return std::nullopt;
    }
    // -u: unknown words come through as written, without the translator's marks.
    std::optional<std::string> output = RunFilter({settings_.program, "-u", *pair}, std::string(text) + "\n",
                                                  settings_.timeout, settings_.maxOutputBytes, error);
    if (!output) return std::nullopt;
    // Output made only of whitespace becomes an empty string, which still counts as a result and
    // not as a failure.
    return Tidy(*output);
}

} // namespace tavimo::services
