/*
 * Plays prompt audio and recordings and mirrors their state in global variables. The first use of
 * the players creates both and registers Update, which then runs every frame and passes each
 * player to Follow. Play and PlayRecording set the playing flag and start a clip; Follow publishes
 * its position and resets the variables when it ends, while the stop methods clear the player
 * themselves.
 */
#include "views/prompt_audio_controller.h"

#include <cstdint>

#include "app/frame_callbacks.h"
#include "app/hooks.h"
#include "engine/audio/audio_output.h"
#include "engine/audio_file.h"
#include "engine/log.h"
#include "model/globals.h"
#include "model/sheet.h"
#include "model/vars.h"
#include "views/model_audio_source.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Common::Model::Vars;
using tavimo::engine::audio::AudioPlayer;

// An integer, whereas positions are published as floats, so the type of the time variable changes
// between playing and idle.
constexpr std::int32_t kNotPlaying = -1;

struct Players {
    std::unique_ptr<AudioPlayer> model;
    std::unique_ptr<AudioPlayer> recording;
};

// The static initialiser runs once, so Update is registered a single time however often this is
// called.
Players& ThePlayers() {
    static Players players = [] {
        Players made{tavimo::engine::audio::AudioOutput::Instance().CreatePlayer(),
                     tavimo::engine::audio::AudioOutput::Instance().CreatePlayer()};
        Globals::Instance().Set(Vars::Audio::TIME, kNotPlaying);
        Common::Utils::FrameCallbacks::Instance().AddEveryFrame(
            Common::Utils::FrameCallbacks::Callback::Free(&PromptAudioController::Update));
        return made;
    }();
    return players;
}

void Follow(AudioPlayer& player, const char* timeKey, const char* playingKey) {
    // A player without a clip is idle. Since the clip is dropped below, the end of a playback is
    // published once and not on every later frame.
    if (!player.Clip()) return;
    if (player.IsPlaying()) {
        Globals::Instance().Set(timeKey, static_cast<float>(player.Time()));
        return;
    }
    player.Clear();
    Globals::Instance().Set(timeKey, kNotPlaying);
    Globals::Instance().Set(playingKey, false);
}

} // namespace

// Returns null both when no file is found and when reading fails; only the failed read is logged
// here. The clip has one channel, so its length is the plain sample count.
std::shared_ptr<tavimo::engine::audio::AudioClip> PromptAudioController::LoadClip(const std::string& name) {
    std::optional<std::filesystem::path> file = views::ModelAudioSource::Instance().Find(name);
    if (!file) return nullptr;
    try {
        tavimo::engine::AudioSamples samples = tavimo::engine::ReadAudioFile(*file);
        auto clip = std::make_shared<tavimo::engine::audio::AudioClip>(
            name, static_cast<int>(samples.samples.size()), 1, tavimo::engine::kSampleRate);
        clip->SetData(samples.samples, 0);
        return clip;
    } catch (const std::exception& failure) {
        tavimo::engine::LogError("PromptAudioController: " + std::string(failure.what()));
        return nullptr;
    }
}

bool PromptAudioController::HasModelAudio(const std::string& id) {
    // Asking must stay cheap (views ask on every prompt): a lesson's audio is made when it first plays.
    return views::ModelAudioSource::Instance().Has("Generated/" + id) ||
           Common::Model::Sheet::Lessons::Exists(id);
}

void PromptAudioController::Play(const std::string& id) {
    Players& players = ThePlayers();
    // Loaded before anything is changed: when there is no audio, a clip that is already playing
    // goes on and its flag stays true.
    std::shared_ptr<tavimo::engine::audio::AudioClip> clip = LoadClip("Generated/" + id);
    if (!clip) return;
    Globals::Instance().Set(Vars::Audio::PLAYING, true);
    players.model->Play(std::move(clip));
}

void PromptAudioController::Stop() {
    Players& players = ThePlayers();
    Globals::Instance().Set(Vars::Audio::PLAYING, false);
    players.model->Clear();
    // Has to be set here, because Follow skips the player once its clip is cleared.
    Globals::Instance().Set(Vars::Audio::TIME, kNotPlaying);
}

void PromptAudioController::PlayRecording(const AudioClipContainer& container) {
    Players& players = ThePlayers();
    if (!container.clip) return;
    Globals::Instance().Set(Vars::Audio::RECORDING_PLAYING, true);
    players.recording->Play(container.clip);
}

void PromptAudioController::StopRecording() {
    Players& players = ThePlayers();
    Globals::Instance().Set(Vars::Audio::RECORDING_PLAYING, false);
    players.recording->Clear();
}

void PromptAudioController::InstallLessonSteps() {
    Hooks::Lesson::Play.Install(&PromptAudioController::Play);
    Hooks::Lesson::StopPompt.Install(&PromptAudioController::Stop);
    Hooks::Lesson::StopPlayback.Install(&PromptAudioController::StopRecording);
}

void PromptAudioController::Update() {
    Players& players = ThePlayers();
    Follow(*players.model, Vars::Audio::TIME, Vars::Audio::PLAYING);
    Follow(*players.recording, Vars::Audio::RECORDING_TIME, Vars::Audio::RECORDING_PLAYING);
}

} // namespace MERAK::LQ
