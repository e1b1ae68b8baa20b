#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tavimo::test {

// An X server of its own (Xvfb) for one test, and the programs run against it; everything started
// here is stopped when the object goes.
class VirtualDisplay {
public:
    // Whether Xvfb, xdotool and ImageMagick's import are installed; when not, `missing` names them.
    static bool ToolsPresent(std::string& missing);

    // Starts the server; Started() tells whether it came up.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Started() const { return !name_.empty(); }
    // ":N".
    const std::string& Name() const { return name_; }

    // The SDL audio driver of what runs here from now on (default "dummy": silent, with a silent microphone).
    void SetAudioDriver(std::string driver) { SetVariable("SDL_AUDIODRIVER", std::move(driver)); }
    // An environment variable of what runs here from now on, in place of the test's own.
    void SetVariable(const std::string& name, std::string value) { variables_[name] = std::move(value); }

    // Runs `program` with `args` on this display (and the SDL audio driver) in the background, its
    // output to `log`; returns its process id.
    pid_t Launch(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& log);
    // Runs a tool on this display (or, `onDisplay` false, with no display named) to its end; its
    // standard output, and its exit status in `status`.
    std::string RunTool(const std::vector<std::string>& argv, int& status, double boundSeconds = 30.0,
                        bool onDisplay = true);
    // Waits up to `boundSeconds` for `pid` to end; its exit status, or -1 when it had to be killed.
    int WaitFor(pid_t pid, double boundSeconds);

    // Asks the window to close as a window manager does when the learner clicks its close box.
    bool CloseWindow(const std::string& window);

    // The id of the first shown window named `title`, or empty after `boundSeconds`.
    std::string FindWindow(const std::string& title, double boundSeconds);

    // Whether the server still runs and takes a client, in words, for a failure to report.
    std::string Health();

private:
    std::vector<std::string> Environment(bool onDisplay = true) const;

    pid_t server_ = 0;
    int server_status_ = -1; // its wait status once it has ended
    std::string name_;
    std::vector<pid_t> launched_;
    std::map<std::string, std::string> variables_{{"SDL_AUDIODRIVER", "dummy"}};
};

// The mean difference of two PNG pictures of the same size, 0 to 255 per channel, or -1 when they
// cannot be read or differ in size.
double MeanDifference(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace tavimo::test
