/*
 * Turns a count of finished items into a one-line bar with a time estimate, drawn only when its
 * text has changed. Update compares the new text with the last one drawn, Note forgets that text
 * so that the next Update draws again, and Finish goes through Update for the last frame. The
 * clock reading at construction is the zero point of the estimates and the closing time.
 */
#include "engine/progress_bar.h"

#include <chrono>

namespace tavimo::engine {

double ProgressBar::SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// start_ is read through the member clock_, since the parameter has been moved from; clock_ must
// therefore stay declared before start_.
ProgressBar::ProgressBar(std::string prefix, std::size_t total, std::FILE* out, bool terminal, Clock clock)
    : prefix_(std::move(prefix)), total_(total), out_(out), terminal_(terminal), clock_(std::move(clock)),
      start_(clock_()) {}

std::string ProgressBar::BarText() const {
    constexpr int kWidth = 30;
    const double fraction = static_cast<double>(done_) / static_cast<double>(total_);
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '=');
    if (filled < kWidth) bar += '>';
    bar.resize(kWidth, ' ');
    std::string left = "estimating";
    if (done_ == total_) {
        left = "done";
    } else if (done_ > 0) {
        // Average time per item so far, times the items left: 50 of 200 after 10 s gives 10 / 50 *
        // 150 = 30 s.
        const double seconds =
            (clock_() - start_) / static_cast<double>(done_) * static_cast<double>(total_ - done_);
        const long whole = static_cast<long>(seconds + 0.5);
        left = "about " + (whole >= 60 ? std::to_string(whole / 60) + "m " : std::string()) +
               std::to_string(whole % 60) + "s left";
    }
    char text[128];
    // The padding to 22 characters lets a shorter estimate cover the end of a longer one, as a
    // carriage return erases nothing.
    std::snprintf(text, sizeof text, "[%s] %zu/%zu %3d%%  %-22s", bar.c_str(), done_, total_,
                  static_cast<int>(fraction * 100.0 + 0.5), left.c_str());
    return text;
}

void ProgressBar::Update(std::size_t done) {
    done_ = done < total_ ? done : total_;
    // Also keeps BarText from dividing by a zero total.
    if (!terminal_ || total_ == 0) return;
    std::string text = BarText();
    if (text == drawn_) return;
    std::fprintf(out_, "\r%s", text.c_str());
    std::fflush(out_);
    drawn_ = std::move(text);
}

void ProgressBar::Note(const std::string& line) {
    // On a terminal the bar is redrawn below the line.
    if (terminal_ && !drawn_.empty()) std::fputc('\n', out_);
    std::fprintf(out_, "%s\n", line.c_str());
    drawn_.clear();
    std::fflush(out_);
}

void ProgressBar::Finish() {
    if (total_ == 0) return;
    if (terminal_) {
        Update(done_);
        std::fputc('\n', out_);
    } else {
        std::fprintf(out_, "%s: %zu/%zu done in %.1f s\n", prefix_.c_str(), done_, total_, clock_() - start_);
    }
    std::fflush(out_);
}

} // namespace tavimo::engine
