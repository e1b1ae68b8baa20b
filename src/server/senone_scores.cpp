#include "server/senone_scores.h"

#include <cstring>
#include <stdexcept>
#include <string>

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
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ')
            return line.substr(key.size() + 1);
    }
    return {};
}

} // namespace

SenoneScores SenoneScores::Parse(std::string_view log, int senones) {
    if (senones <= 0 || senones > 32767) Fault("bad number of senones");
    const SphinxBinary binary = OpenSphinxBinary(log, "senone score log");
    if (HeaderValue(binary.header, "n_sen") != std::to_string(senones))
        Fault("scores another model (n_sen " + std::string(HeaderValue(binary.header, "n_sen")) + ")");
    std::size_t at = binary.body;

    const std::size_t frame_bytes = 2 + 2 * static_cast<std::size_t>(senones);
    if ((log.size() - at) % frame_bytes != 0) Fault("cut short inside a frame");
    SenoneScores scores;
    scores.senones_ = senones;
    scores.frames_ = static_cast<int>((log.size() - at) / frame_bytes);
    scores.scores_.resize(static_cast<std::size_t>(scores.frames_) * static_cast<std::size_t>(senones));
    for (int frame = 0; frame < scores.frames_; ++frame, at += frame_bytes) {
        std::int16_t active = 0;
        std::memcpy(&active, log.data() + at, sizeof active);
        if (active != senones) Fault("frame " + std::to_string(frame) + " leaves senones out");
        std::memcpy(scores.scores_.data() +
                        static_cast<std::size_t>(frame) * static_cast<std::size_t>(senones),
                    log.data() + at + 2, 2 * static_cast<std::size_t>(senones));
    }
    return scores;
}

} // namespace tavimo::server
