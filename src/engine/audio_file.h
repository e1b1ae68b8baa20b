#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tavimo::engine {

// The one sample rate of the app: microphone, voice server and model audio all run at 16 kHz mono.
inline constexpr int kSampleRate = 16000;

// Audio as the app uses it: mono float samples in [-1, 1] at kSampleRate.
struct AudioSamples {
    std::vector<float> samples;
    double Seconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

// Reads any file libsndfile knows (WAV, FLAC, Ogg, ...), mixes its channels down to mono and
// resamples it to 16 kHz. Files longer than `max_seconds` are refused rather than read, so a hostile
// header cannot make us allocate without bound; so are a WAV whose length fields disagree with its
// bytes (WavLayoutProblem) and anything but a regular file (a pipe would hold the caller for ever).
// Throws std::runtime_error with a message naming the file and the reason.
AudioSamples ReadAudioFile(const std::filesystem::path& path, double max_seconds = 3600.0);

// Decodes a whole audio file held in memory, with the same rules as ReadAudioFile; `name` only
// appears in error messages.
AudioSamples DecodeAudio(std::span<const unsigned char> bytes, const std::string& name,
                         double max_seconds = 3600.0);

// Mixes interleaved frames down to mono and resamples from `rate` to kSampleRate.
AudioSamples ToAppFormat(std::span<const float> interleaved, int channels, int rate);

// Mono samples resampled by `ratio` (output samples per input sample) through a windowed-sinc filter
// that keeps out what the lower rate cannot hold. Throws std::runtime_error for a ratio outside
// [1/256, 256] or when the resampler fails.
std::vector<float> Resample(std::span<const float> mono, double ratio);

// The recording played `speed` times as fast, pitch and tempo together, as the same rate: what speech
// at another pace and another vocal tract length sounds like (a speed of 0.9 is 1/0.9 as long).
std::vector<float> ChangeSpeed(std::span<const float> mono, double speed);

// Writes 16 kHz mono 16-bit PCM WAV (samples are clipped to [-1, 1]); atomically replaces `path`.
// Throws std::runtime_error on failure.
void WriteWavFile(const std::filesystem::path& path, std::span<const float> samples);

// The WAV bytes WriteWavFile would write.
std::string EncodeWav(std::span<const float> samples);

} // namespace tavimo::engine
