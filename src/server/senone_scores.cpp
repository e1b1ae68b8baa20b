/*
 * Holds one row of 16-bit scores per frame and converts the rows to and from a binary log. The log
 * is a text header, a 32-bit byte order mark and then the frames, each a 16-bit count followed by
 * that many scores. Log writes the numbers in the machine's own byte order, and Parse copies the
 * frames out without swapping bytes. Parse accepts only frames that hold the full set of senones,
 * which lets At find a score by plain multiplication.
 */
#include "server/senone_scores.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "server/sphinx_binary.h"

namespace tavimo::server {
namespace {

[[noreturn]] void Fault(const std::string& what) {
    throw std::runtime_error("senone score log: " + what);
}

// The value of `key` among the header's "key value" lines, empty when absent.
std::string_view HeaderValue(std::string_view header, std::string_view key) {
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string_view::npos) end = header.size();
        const std::string_view line = header.substr(at, end - at);
        at = end + 1;
        // The space after the key must match too, so looking for "n_sen" passes over a line such
        // as "n_senones 5". The first matching line wins, and the result points into the header's
        // own memory.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ')
            return line.substr(key.size() + 1);
    }
    return {};
}

} // namespace

SenoneScores::SenoneScores(int senones, std::vector<std::int16_t> scores)
    : scores_(std::move(scores)), senones_(senones) {
    // The upper limit is the largest count that fits the 16-bit field Log writes before each
    // frame. The test for 0 comes first, which keeps the remainder from dividing by zero. An empty
    // vector is accepted as 0 frames.
    if (senones <= 0 || senones > 32767 || scores_.size() % static_cast<std::size_t>(senones) != 0)
        throw std::invalid_argument("senone scores of partial frames");
    frames_ = static_cast<int>(scores_.size() / static_cast<std::size_t>(senones));
}

std::string SenoneScores::Log() const {
    std::string log = "s3\nversion 0.1\nn_sen " + std::to_string(senones_) + "\nendhdr\n";
    const std::uint32_t mark = kByteOrderMark;
    log.append(reinterpret_cast<const char*>(&mark), sizeof mark);
    const auto active = static_cast<std::int16_t>(senones_);
    // Two bytes for the count and two for each score: 5000 senones take 10002 bytes a frame.
    log.reserve(log.size() +
                static_cast<std::size_t>(frames_) * (2 + 2 * static_cast<std::size_t>(senones_)));
    for (int frame = 0; frame < frames_; ++frame) {
        log.append(reinterpret_cast<const char*>(&active), sizeof active);
        log.append(reinterpret_cast<const char*>(
                       &scores_[static_cast<std::size_t>(frame) * static_cast<std::size_t>(senones_)]),
                   2 * static_cast<std::size_t>(senones_));
    }
    return log;
}

SenoneScores SenoneScores::Parse(std::string_view log, int senones) {
    if (senones <= 0 || senones > 32767) Fault("bad number of senones");
    const SphinxBinary binary = OpenSphinxBinary(log, "senone score log");
    // The count is compared as text, so a missing entry, which reads as empty, is refused as well.
    if (HeaderValue(binary.header, "n_sen") != std::to_string(senones))
        Fault("scores another model (n_sen " + std::string(HeaderValue(binary.header, "n_sen")) + ")");
    std::size_t at = binary.body;

    const std::size_t frame_bytes = 2 + 2 * static_cast<std::size_t>(senones);
    // Checked before the frame count is worked out, since the division would silently drop a
    // partial last frame. A log that ends right after its header passes with 0 frames.
    if ((log.size() - at) % frame_bytes != 0) Fault("cut short inside a frame");
    SenoneScores scores;
    scores.senones_ = senones;
    scores.frames_ = static_cast<int>((log.size() - at) / frame_bytes);
    scores.scores_.resize(static_cast<std::size_t>(scores.frames_) * static_cast<std::size_t>(senones));
    for (int frame = 0; frame < scores.frames_; ++frame, at += frame_bytes) {
        std::int16_t active = 0;
        // Copied byte by byte, because the header's length can leave the frames at an address not
        // aligned for 16-bit numbers.
        std::memcpy(&active, log.data() + at, sizeof active);
        if (active != senones) Fault("frame " + std::to_string(frame) + " leaves senones out");
        std::memcpy(scores.scores_.data() +
                        static_cast<std::size_t>(frame) * static_cast<std::size_t>(senones),
                    log.data() + at + 2, 2 * static_cast<std::size_t>(senones));
    }
    return scores;
}

} // namespace tavimo::server
