/*
 * Turns a phoneme token into a clip name, loads that clip through PromptAudioController and plays
 * it on one shared player.
 */
#include "views/phoneme_audio_controller.h"

#include <memory>

#include "engine/audio/audio_output.h"
#include "views/prompt_audio_controller.h"
#include "voice/phoneme_converter.h"

namespace MERAK::LQ {

void PhonemeAudioController::Play(const std::string& token) {
    // Created on the first call and kept, so later phonemes use the same player.
    static std::unique_ptr<tavimo::engine::audio::AudioPlayer> player =
        tavimo::engine::audio::AudioOutput::Instance().CreatePlayer();
    auto clip = PromptAudioController::LoadClip("Phonemes/" + PhonemeConverter::RawArp(token) + "_Male");
    if (clip) player->Play(std::move(clip));
}

} // namespace MERAK::LQ
