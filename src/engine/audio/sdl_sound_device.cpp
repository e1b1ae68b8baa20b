/*
 * Plays several clips at once through one stereo output. Start and Stop edit the list of voices on
 * the caller's thread, while SDL's audio thread enters through Fill, and Mix adds each listed
 * voice into the buffer and drops those that reach their end. One mutex guards the list and the
 * fields of the voices, so a player looks at its voice through Read.
 */
#include "engine/audio/sdl_sound_device.h"

#include <algorithm>
#include <cstring>

#include <SDL.h>

namespace tavimo::engine::audio {

bool SdlSoundDevice::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound output: ") + SDL_GetError();
        return false;
    }
    audio_initialised_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SdlSoundDevice::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        error = std::string("no sound output: ") + SDL_GetError();
        return false;
    }
    // Only the frequency may differ from what was asked, so the real one is stored before
    // unpausing starts the callback that divides by it.
    rate_ = obtained.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

SdlSoundDevice::~SdlSoundDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundDevice::Start(const std::shared_ptr<SdlVoice>& voice, std::shared_ptr<const AudioClip> clip) {
    std::lock_guard lock(mutex_);
    voice->clip = std::move(clip);
    voice->position = 0.0;
    voice->playing = voice->clip != nullptr && voice->clip->Frequency() > 0 && voice->clip->SampleCount() > 0;
    // A voice restarted while playing is already listed; a second entry would mix it twice and
    // advance it at double speed.
    if (voice->playing && std::find(voices_.begin(), voices_.end(), voice) == voices_.end())
        voices_.push_back(voice);
}

void SdlSoundDevice::Stop(const std::shared_ptr<SdlVoice>& voice) {
    std::lock_guard lock(mutex_);
    voice->playing = false;
    std::erase(voices_, voice);
}

void SdlSoundDevice::Read(const SdlVoice& voice, double& position, bool& playing) const {
    std::lock_guard lock(mutex_);
    position = voice.position;
    playing = voice.playing;
}

void SdlSoundDevice::Fill(void* self, std::uint8_t* stream, int bytes) {
    // Mix adds to what is there, so the buffer must start silent.
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    // A stereo float frame takes 8 bytes, so 8192 bytes make 1024 frames.
    static_cast<SdlSoundDevice*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

void SdlSoundDevice::Mix(float* out, int frames) {
    const float volume = volume_.load();
    const double step = 1.0 / rate_;
    std::lock_guard lock(mutex_);
    for (const std::shared_ptr<SdlVoice>& voice : voices_) {
        const AudioClip& clip = *voice->clip;
        const int channels = std::max(1, clip.Channels());
        const std::vector<float>& samples = clip.Samples();
        const double length = double(clip.SampleCount()) / clip.Frequency();
        for (int frame = 0; frame < frames && voice->position < length; ++frame) {
            // Linear interpolation between the clip's samples at the device's rate.
            const double at = voice->position * clip.Frequency();
            // A 16 kHz clip on a 48 kHz device advances a third of a sample per frame; at 10.25
            // the result is three quarters of sample 10 and one quarter of sample 11.
            const auto index = static_cast<std::size_t>(at);
            const float weight = float(at - double(index));
            for (int side = 0; side < 2; ++side) {
                // A mono clip feeds both sides; channels past the second are not heard.
                const std::size_t channel = static_cast<std::size_t>(std::min(side, channels - 1));
                const std::size_t here = index * channels + channel;
                const std::size_t next = here + channels;
                const float a = here < samples.size() ? samples[here] : 0.0f;
                // The last frame has no successor, so it is held instead of fading towards zero.
                const float b = next < samples.size() ? samples[next] : a;
                out[frame * 2 + side] += (a + (b - a) * weight) * volume;
            }
            voice->position += step;
        }
        if (voice->position >= length) {
            voice->position = length;
            voice->playing = false;
        }
    }
    std::erase_if(voices_, [](const std::shared_ptr<SdlVoice>& voice) { return !voice->playing; });
}

} // namespace tavimo::engine::audio
