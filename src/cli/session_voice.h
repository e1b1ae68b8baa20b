#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/capture_backend.h"

namespace tavimo::cli {

// The learner's voice in a scripted session: a microphone that delivers silence until it is given a
// recording, then the recording, a piece per frame (frames set the pace, as with a replayed file).
class SessionMicrophone : public engine::audio::CaptureBackend {
public:
    static constexpr std::size_t kPieceSize = 2000;

    bool Start(engine::audio::MicrophoneRing& ring, std::string& error) override;
    void Pump() override;
    std::vector<std::string> Devices() const override { return {"session"}; }

    void Say(std::vector<float> samples);
    // The recording given last has been delivered.
    bool Done() const { return pending_.empty(); }

private:
    engine::audio::MicrophoneRing* ring_ = nullptr;
    std::deque<float> pending_;
};

// Where a session's recordings come from: the audio files of a folder in name order, or speech
// synthesised from the prompt, optionally with an accent's alternate pronunciation of its words.
class SessionVoice {
public:
    // Files of `folder` (none: synthesised speech).
    explicit SessionVoice(const std::filesystem::path& folder);

    // The samples of the next recording of `text`; empty with `error` set when there is none.
    std::vector<float> Next(const std::string& text, const std::string& accent, std::string& error);

private:
    std::vector<float> Synthesise(const std::string& text, const std::string& accent, std::string& error);

    std::vector<std::filesystem::path> files_;
    std::size_t next_ = 0;
    bool fromFiles_ = false;
};

} // namespace tavimo::cli
