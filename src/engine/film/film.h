#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/film/gif_reader.h"

namespace tavimo::engine::film {

// A short film decoded to its pictures: every frame is the whole picture, in RGBA bytes (red first),
// shown for its own duration. Immutable once read, so players on any number of widgets may share one.
class Film {
public:
    struct Frame {
        std::vector<std::uint8_t> rgba; // width x height x 4, rows top to bottom
        double seconds = 0;             // how long the frame shows
        double startsAt = 0;            // seconds from the film's start
    };

    // Decodes an animated GIF held in memory within `limits` (DecodeGif). `name` only appears in
    // messages. Throws std::runtime_error naming the film and the reason.
    static std::shared_ptr<const Film> Read(std::span<const unsigned char> bytes, const std::string& name,
                                            const GifLimits& limits = {});

    // The film `name` of the assets ("IntroVideos/intro_en" names "IntroVideos/intro_en.gif"). None
    // when there is no such file; a file that cannot be read or decoded throws as Read does.
    static std::shared_ptr<const Film> Load(std::string_view name, const GifLimits& limits = {});

    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<Frame>& Frames() const { return frames_; }
    // The sum of the frames' durations, in seconds; above 0.
    double Length() const { return length_; }
    // The frame that shows `seconds` into the film (clamped to the first and the last).
    std::size_t FrameAt(double seconds) const;

    // A frame the file gives no duration (or 0) shows this long, as players of such files do.
    static constexpr double kDefaultFrameSeconds = 0.1;

private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::vector<Frame> frames_;
    double length_ = 0;
};

} // namespace tavimo::engine::film
