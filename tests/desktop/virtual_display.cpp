/*
 * Runs a private Xvfb server and the programs a test starts on it, and compares pictures of the
 * results. The constructor learns the display number through a pipe, and the name made from it
 * goes into each program's environment and into the Xlib calls. Launch and RunTool note the
 * process ids they start, and WaitFor drops an id once that process is reaped, so the destructor
 * kills just what is left, programs before server. FindWindow polls by way of RunTool and yields
 * the id that CloseWindow takes.
 */
#include "virtual_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavimo::test {
namespace {

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With "/usr/bin:/bin" the passes start at 0 and 9; the last one ends at the size, 13, which
    // puts start at 14 and ends the loop.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The result points into the strings themselves, so they must stay alive and unchanged until the
// spawn call has returned. The closing null marks the end of the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

using Clock = std::chrono::steady_clock;

} // namespace

bool VirtualDisplay::ToolsPresent(std::string& missing) {
    missing.clear();
    // Two absent tools read as "Xvfb, import".
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!OnPath(tool)) missing += (missing.empty() ? "" : ", ") + std::string(tool);
    return missing.empty();
}

VirtualDisplay::VirtualDisplay() {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 3);
    // The server picks a free display number itself and writes it to descriptor 3. -noreset keeps one
    // server generation for the whole test: the tools polling for the window would otherwise reset
    // the server each time they leave it, while the app is connecting.
    std::vector<std::string> argv{"Xvfb",         "-displayfd", "3",   "-screen", "0",
                                  "1280x1400x24", "-nolisten",  "tcp", "-noreset"};
    auto pointers = Pointers(argv);
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that dies before writing shows up
    // as end of file, not as a wait until the deadline.
    close(pipe_ends[1]);
    if (spawned != 0) {
        // A failed spawn leaves the process id unspecified; 0 makes the destructor and Health take
        // the server as not started.
        server_ = 0;
        close(pipe_ends[0]);
        return;
    }
    std::string number;
    pollfd wait{pipe_ends[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        // Short polls let the deadline be checked between them. The number comes byte by byte up
        // to the newline: "99\n" becomes the name ":99".
        if (poll(&wait, 1, 200) <= 0) continue;
        char c = 0;
        if (read(pipe_ends[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(pipe_ends[0]);
    if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    for (pid_t pid : launched_) {
        // An ended program keeps its process id until it is reaped, so an id still listed here
        // cannot have passed to another process.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // A status of 0 or more means Health has already reaped the server, whose id may since have
    // been reused.
    if (server_ > 0 && server_status_ < 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

std::vector<std::string> VirtualDisplay::Environment(bool onDisplay) const {
    std::vector<std::string> env;
    // Inherited entries that are about to be set again are left out, so the new value does not
    // compete with the old one. WAYLAND_DISPLAY goes too, or a program could open its window on
    // the desktop's own session.
    auto replaced = [&](const std::string& text) {
        const std::string name = text.substr(0, text.find('='));
        return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || variables_.contains(name);
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!replaced(*entry)) env.emplace_back(*entry);
    }
    if (onDisplay) env.push_back("DISPLAY=" + name_);
    for (const auto& [name, value] : variables_)
        env.push_back(name + "=" + value);
    return env;
}

pid_t VirtualDisplay::Launch(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error shares the log's open file and its offset, so the two streams do not
    // overwrite each other. This must come after descriptor 1 is opened.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    auto pointers = Pointers(argv);
    std::vector<std::string> env = Environment();
    auto env_pointers = Pointers(env);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return 0;
    launched_.push_back(pid);
    return pid;
}

// `pid` must be a child not yet reaped, and not the 0 of a failed Launch, which kill and waitpid
// take as a whole process group. A program ended by a signal also gives -1.
int VirtualDisplay::WaitFor(pid_t pid, double boundSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(boundSeconds);
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::erase(launched_, pid);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::erase(launched_, pid);
    return -1;
}

std::string VirtualDisplay::RunTool(const std::vector<std::string>& command, int& status, double boundSeconds,
                                    bool onDisplay) {
    status = -1;
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started programs; the copy made at
    // descriptor 1 does not inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = command;
    auto pointers = Pointers(argv);
    std::vector<std::string> env = Environment(onDisplay);
    auto env_pointers = Pointers(env);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned != 0) {
        close(out[0]);
        return text;
    }
    launched_.push_back(pid);
    const auto deadline = Clock::now() + std::chrono::duration<double>(boundSeconds);
    pollfd wait{out[0], POLLIN, 0};
    // The output is drained before the wait for the exit, since a tool that fills the pipe would
    // block and not end.
    while (Clock::now() < deadline) {
        if (poll(&wait, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // The wait gets what remains of the bound: 28 s when a 30 s tool closes its output after 2 s.
    // At least 0.1 s is left for reaping one that finishes right at the deadline.
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    status = WaitFor(pid, left > 0.1 ? left : 0.1);
    return text;
}

// The title is part of a regular expression, anchored so that longer titles do not match. Of
// several ids, one per line, the first is returned.
std::string VirtualDisplay::FindWindow(const std::string& title, double boundSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(boundSeconds);
    while (Clock::now() < deadline) {
        int status = 0;
        std::string found =
            RunTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, status, 5);
        if (status == 0 && !found.empty()) return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

std::string VirtualDisplay::Health() {
    if (server_ <= 0) return "Xvfb never started";
    if (server_status_ < 0) {
        int status = 0;
        // The status is kept because an ended child can be reaped just once; later calls report
        // from the stored value.
        if (waitpid(server_, &status, WNOHANG) == server_) server_status_ = status;
    }
    if (server_status_ >= 0) {
        return "Xvfb " + name_ + " has ended (" +
               (WIFSIGNALED(server_status_) ? "signal " + std::to_string(WTERMSIG(server_status_))
                                            : "status " + std::to_string(WEXITSTATUS(server_status_))) +
               ")";
    }
    Display* x = XOpenDisplay(name_.c_str());
    if (x == nullptr) return "Xvfb " + name_ + " runs but takes no client";
    XCloseDisplay(x);
    return "Xvfb " + name_ + " runs and takes clients";
}

bool VirtualDisplay::CloseWindow(const std::string& window) {
    // The id must be decimal digits, as xdotool prints it; anything else is refused before the
    // conversion to a number.
    if (window.empty() || window.find_first_not_of("0123456789") != std::string::npos) return false;
    Display* x = XOpenDisplay(name_.c_str());
    if (x == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask, the message goes to the client that created the window. Success means
    // that it was sent, not that the program has closed, so callers wait for the exit themselves.
    const Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
    return sent != 0;
}

double MeanDifference(const std::filesystem::path& a, const std::filesystem::path& b) {
    SDL_Surface* first = IMG_Load(a.c_str());
    SDL_Surface* second = IMG_Load(b.c_str());
    double result = -1;
    if (first != nullptr && second != nullptr && first->w == second->w && first->h == second->h) {
        // One pixel format for both makes the bytes comparable whatever the files' own layouts.
        SDL_Surface* x = SDL_ConvertSurfaceFormat(first, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_Surface* y = SDL_ConvertSurfaceFormat(second, SDL_PIXELFORMAT_RGBA32, 0);
        double sum = 0;
        for (int row = 0; row < x->h; ++row) {
            // Rows are stepped by pitch, since they may be padded beyond the width.
            const auto* p = static_cast<const std::uint8_t*>(x->pixels) + row * x->pitch;
            const auto* q = static_cast<const std::uint8_t*>(y->pixels) + row * y->pitch;
            for (int column = 0; column < x->w * 4; ++column)
                if (column % 4 != 3) sum += std::abs(int(p[column]) - int(q[column]));
        }
        // Alpha is left out, hence three channels: a 2x1 picture with one channel off by 30 gives
        // 30 / 6 = 5.
        result = sum / (double(x->w) * x->h * 3);
        SDL_FreeSurface(x);
        SDL_FreeSurface(y);
    }
    if (first != nullptr) SDL_FreeSurface(first);
    if (second != nullptr) SDL_FreeSurface(second);
    return result;
}

} // namespace tavimo::test
