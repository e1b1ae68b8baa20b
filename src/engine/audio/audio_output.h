#pragma once

#include <memory>

#include "engine/audio/audio_player.h"
#include "engine/clock.h"

namespace tavimo::engine::audio {

// The app's sound output: the overall volume, which every player scales its samples by (0 mutes, 1
// is full), and the players themselves. Main thread only.
class AudioOutput {
public:
    static AudioOutput& Instance();

    float Volume() const { return volume_; }
    // Clamped to 0..1.
    void SetVolume(float volume);

    // A new player. Without a sound device it is a headless player that follows the engine time of
    // the active frame loop (a steady clock of its own while no loop runs).
    std::unique_ptr<AudioPlayer> CreatePlayer();

private:
    float volume_ = 1.0f;
    SteadyClock ownClock_;
};

} // namespace tavimo::engine::audio
