#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_player.h"
#include "engine/audio/sdl_sound_device.h"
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

    // Opens the system's sound output for the players made from now on (the window does, headless
    // runs do not). False, with the reason in `error`, when there is none: players stay headless.
    bool OpenDevice(std::string& error);
    bool HasDevice() const { return device_ && device_->IsOpen(); }

    // A new player. Without a sound device it is a headless player that follows the engine time of
    // the active frame loop (a steady clock of its own while no loop runs).
    std::unique_ptr<AudioPlayer> CreatePlayer();

private:
    float volume_ = 1.0f;
    SteadyClock ownClock_;
    std::shared_ptr<SdlSoundDevice> device_; // shared with its players, which may outlive it
};

} // namespace tavimo::engine::audio
