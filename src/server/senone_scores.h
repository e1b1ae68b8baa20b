#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// Every senone's acoustic score in every frame of one utterance, as the decoder logs them: the
// distance below the frame's best senone in the decoder's scaled log units (0 is the best, larger is
// worse), so scores of different models over the same frames compare directly.
class SenoneScores {
public:
    SenoneScores() = default;
    // `scores` holds `senones` scores for each frame, frame after frame.
    SenoneScores(int senones, std::vector<std::int16_t> scores);

    // Reads a score log holding all `senones` scores in each frame. Throws std::runtime_error naming
    // the fault when the log is cut short, counts other senones, or leaves senones out of a frame.
    static SenoneScores Parse(std::string_view log, int senones);

    // The log that Parse reads, for the decoder to search these scores.
    std::string Log() const;

    int Frames() const { return frames_; }
    int Senones() const { return senones_; }
    int At(int frame, int senone) const {
        return scores_[static_cast<std::size_t>(frame) * static_cast<std::size_t>(senones_) +
                       static_cast<std::size_t>(senone)];
    }

private:
    std::vector<std::int16_t> scores_;
    int frames_ = 0;
    int senones_ = 0;
};

} // namespace tavimo::server
