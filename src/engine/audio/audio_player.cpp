/*
 * Derives a player's position from a clock instead of counting samples: Play notes the start time,
 * Stop freezes the elapsed time, and the queries compare either with the clip's length.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>

namespace tavimo::engine::audio {

void AudioPlayer::Clear() {
    Stop();
    clip_.reset();
}

double AudioPlayer::Length(const AudioClip& clip) {
    if (clip.Frequency() <= 0) return 0.0;
    return static_cast<double>(clip.SampleCount()) / clip.Frequency();
}

void HeadlessAudioPlayer::Play(std::shared_ptr<const AudioClip> clip) {
    clip_ = std::move(clip);
    started_ = now_();
    stopped_ = clip_ == nullptr;
}

void HeadlessAudioPlayer::Stop() {
    // A second Stop must not move the frozen position.
    if (stopped_) return;
    stoppedAt_ = Elapsed();
    stopped_ = true;
}

double HeadlessAudioPlayer::Elapsed() const {
    return std::max(0.0, now_() - started_);
}

bool HeadlessAudioPlayer::IsPlaying() const {
    return clip_ && !stopped_ && Elapsed() < Length(*clip_);
}

double HeadlessAudioPlayer::Time() const {
    if (!clip_) return 0.0;
    // Capped because the clock runs on past the end: a 3 s clip stopped after 5 s reports 3.
    return std::min(stopped_ ? stoppedAt_ : Elapsed(), Length(*clip_));
}

} // namespace tavimo::engine::audio
