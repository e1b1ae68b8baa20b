#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace tavimo::engine {

// The progress of a long batch for a person watching: on a terminal, one bar redrawn in place
// ("[=========>          ]  612/1575  39%  about 1m 12s left"); anywhere else (a pipe, a log file),
// nothing until Finish, which writes one line ("content: 1575/1575 done in 14.2 s"), so no
// carriage-return frames pile up. A batch with nothing to do draws and writes nothing. One thread.
class ProgressBar {
public:
    // Seconds on any steady scale.
    using Clock = std::function<double()>;
    static double SteadySeconds();

    // `prefix` starts the closing line of a batch not shown on a terminal.
    ProgressBar(std::string prefix, std::size_t total, std::FILE* out, bool terminal,
                Clock clock = SteadySeconds);

    // `done` of the total are finished; redraws the bar on a terminal when its text changes.
    void Update(std::size_t done);
    // A line of its own (a failure, say), written without breaking the bar.
    void Note(const std::string& line);
    // The batch has ended: the last bar and a line break on a terminal, else the closing line.
    void Finish();

private:
    std::string BarText() const;

    std::string prefix_;
    std::size_t total_;
    std::FILE* out_;
    bool terminal_;
    Clock clock_;
    double start_;
    std::size_t done_ = 0;
    std::string drawn_;
};

} // namespace tavimo::engine
