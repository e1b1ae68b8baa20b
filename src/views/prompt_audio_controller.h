#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "voice/audio_clip_container.h"

namespace MERAK::LQ {

// Playback of a prompt's model audio and of the learner's recording, one player each, created on
// first use (which also sets "runtime.audio.time" to -1 and starts the per-frame update).
//
// Every frame, while a player holds a clip: its position goes to "runtime.audio.time" (or
// "runtime.audio.recording_time") while it plays; once it has ended the clip is dropped, the time
// becomes the integer -1 and "runtime.audio.playing" (or "runtime.audio.recording_playing") false.
// Missing audio plays nothing and changes no variable. Main thread only.
class PromptAudioController {
public:
    // The model audio "Generated/" + id, made on first use when it is missing.
    static void Play(const std::string& id);
    static void Stop();
    // The clip of the container, when it holds one.
    static void PlayRecording(const AudioClipContainer& container);
    static void StopRecording();

    // Whether prompt `id` has model audio: shipped or cached, or a lesson whose text makes it on first
    // play. Never synthesises.
    static bool HasModelAudio(const std::string& id);

    // Reads an audio file into a clip named `name`; none (and a log line) when it cannot be read.
    static std::shared_ptr<tavimo::engine::audio::AudioClip> LoadClip(const std::string& name);

    // The lesson steps that are playback alone (LessonState.Play, StopPompt, StopPlayback) play
    // through this controller; the lessons may install their own.
    static void InstallLessonSteps();

    // The per-frame step (run by the frame callbacks; tests call it after moving the clock).
    static void Update();
};

} // namespace MERAK::LQ
