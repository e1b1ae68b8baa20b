#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace tavimo::engine::audio {

// One clip being played on the sound device: the device's audio thread moves it on, the player on
// the main thread reads where it is.
struct SdlVoice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0.0; // seconds into the clip
    bool playing = false;
};

// The system's sound output through SDL2, mixing every playing voice into one stream of stereo
// floats and scaling it by the output volume (0 while the learner records). Opened once per
// process, by the window; the main thread starts and stops voices, SDL's audio thread mixes them.
class SdlSoundDevice {
public:
    // Opens the default output; false, with SDL's reason in `error`, when there is none.
    bool Open(std::string& error);
    ~SdlSoundDevice();

    bool IsOpen() const { return device_ != 0; }
    void SetVolume(float volume) { volume_.store(volume); }

    // Starts `voice` on `clip` from its beginning; stops it (keeping its place) with a null clip.
    void Start(const std::shared_ptr<SdlVoice>& voice, std::shared_ptr<const AudioClip> clip);
    void Stop(const std::shared_ptr<SdlVoice>& voice);
    // Where `voice` is and whether it still plays, read together.
    void Read(const SdlVoice& voice, double& position, bool& playing) const;

private:
    static void Fill(void* self, std::uint8_t* stream, int bytes);
    void Mix(float* out, int frames);

    std::uint32_t device_ = 0;
    int rate_ = 48000;
    bool audio_initialised_ = false;
    std::atomic<float> volume_{1.0f};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SdlVoice>> voices_; // the playing ones
};

} // namespace tavimo::engine::audio
