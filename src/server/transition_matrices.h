#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace tavimo::server {

// The acoustic model's transition matrices, read from its binary file: for each matrix, how long the
// phones that use it last on average. A phone the alignment made far shorter than that, for the
// speaker's pace, was most likely forced into audio that holds no room for it.
class TransitionMatrices {
public:
    // Throws std::runtime_error naming the fault when `bytes` is not a whole file of left-to-right
    // matrices in this machine's byte order, each state of which can be left.
    static TransitionMatrices Parse(std::string_view bytes);
    // Parse of the file; throws std::runtime_error when it cannot be read.
    static TransitionMatrices Load(const std::filesystem::path& file);

    int Count() const { return static_cast<int>(expected_frames_.size()); }
    // The mean number of frames a pass through the matrix's states takes: each state holds for
    // 1 / (1 - p) frames, p being its chance to stay.
    double ExpectedFrames(int matrix) const { return expected_frames_.at(static_cast<std::size_t>(matrix)); }

private:
    std::vector<double> expected_frames_;
};

} // namespace tavimo::server
