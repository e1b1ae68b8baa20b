#pragma once

#include <functional>
#include <memory>

#include "engine/audio/audio_clip.h"

namespace tavimo::engine::audio {

// A player of one clip at a time, which reports its position and when the clip has ended. Main
// thread only.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Starts `clip` from its beginning, replacing what played before.
    virtual void Play(std::shared_ptr<const AudioClip> clip) = 0;
    // Stops playback; the clip stays until Clear, at its position.
    virtual void Stop() = 0;
    // Stops and forgets the clip.
    void Clear();

    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
    // True from Play until the clip has ended or Stop was called.
    virtual bool IsPlaying() const = 0;
    // Seconds into the clip, from 0 to its length; 0 without a clip.
    virtual double Time() const = 0;

    // A clip's length in seconds (0 for an empty clip).
    static double Length(const AudioClip& clip);

protected:
    std::shared_ptr<const AudioClip> clip_;
};

// A player without a sound device: the clip "plays" in step with a clock, so positions and ends
// arrive exactly as a device would report them, in tests and headless runs alike.
class HeadlessAudioPlayer : public AudioPlayer {
public:
    // `now` gives the time in seconds.
    explicit HeadlessAudioPlayer(std::function<double()> now) : now_(std::move(now)) {}

    void Play(std::shared_ptr<const AudioClip> clip) override;
    void Stop() override;
    bool IsPlaying() const override;
    double Time() const override;

private:
    double Elapsed() const;

    std::function<double()> now_;
    double started_ = 0.0;
    double stoppedAt_ = 0.0;
    bool stopped_ = true;
};

} // namespace tavimo::engine::audio
