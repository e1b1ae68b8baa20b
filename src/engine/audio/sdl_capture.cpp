/*
 * Opens an SDL recording device and passes each block it delivers to a MicrophoneRing. Start
 * brings up SDL audio once, settles which device to use, then opens and unpauses it; from then on
 * SDL's audio thread calls DeliverSamples until Stop closes the device. The ring is held by bare
 * pointer, so it must live until then.
 */
#include "engine/audio/sdl_capture.h"

#include <algorithm>
#include <span>

#include <SDL.h>

#include "engine/audio/microphone_ring.h"
#include "engine/log.h"

namespace tavimo::engine::audio {
namespace {

void DeliverSamples(void* ring, Uint8* stream, int length) {
    // SDL gives the length in bytes: a block of 512 mono floats arrives as 2048 bytes and becomes
    // 512 samples.
    std::span<const float> samples(reinterpret_cast<const float*>(stream), length / sizeof(float));
    static_cast<MicrophoneRing*>(ring)->Write(samples);
}

bool InitAudio(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    error = std::string("cannot start audio: ") + SDL_GetError();
    return false;
}

} // namespace

SdlCapture::~SdlCapture() {
    // The device is closed before its subsystem is released; closing waits for a running callback,
    // so the ring is not touched afterwards.
    Stop();
    if (audio_initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlCapture::Stop() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool SdlCapture::Start(MicrophoneRing& ring, std::string& error) {
    // Remembered across restarts, so that the single quit in the destructor matches a single init.
    if (!audio_initialised_) {
        if (!InitAudio(error)) return false;
        audio_initialised_ = true;
    }
    if (SDL_GetNumAudioDevices(1) <= 0) {
        error = "No microphone found (no recording device is available)";
        return false;
    }
    std::string name;
    if (!chosen_.empty()) {
        const std::vector<std::string> listed = Devices();
        if (std::find(listed.begin(), listed.end(), chosen_) != listed.end())
            name = chosen_;
        else
            LogWarning("Microphone: the chosen device \"" + chosen_ +
                       "\" is not connected; recording from the system's default");
    }
    SDL_AudioSpec wanted{};
    wanted.freq = MicrophoneRing::kFrequency;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = DeliverSamples;
    wanted.userdata = &ring;
    // No allowed changes: SDL converts whatever the device delivers to the format asked for.
    device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 1, &wanted, nullptr, 0);
    if (device_ == 0) {
        error = std::string("cannot open the microphone: ") + SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

std::vector<std::string> SdlCapture::Devices() const {
    std::vector<std::string> names;
    // Asking for names does not start audio: the list stays empty until something has initialised
    // it.
    if (!audio_initialised_ && SDL_WasInit(SDL_INIT_AUDIO) == 0) return names;
    int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        names.emplace_back(name ? name : "");
    }
    return names;
}

} // namespace tavimo::engine::audio
