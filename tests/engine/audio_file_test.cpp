#include "engine/audio_file.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "support/test_folders.h"

namespace tavimo::engine {
namespace {

std::vector<float> Tone(int rate, double seconds, int channels) {
    std::vector<float> frames(static_cast<std::size_t>(rate * seconds) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        frames[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * t));
    }
    return frames;
}

void WriteWithSndfile(const std::filesystem::path& path, int format, int rate, int channels,
                      const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, frames.data(),
                    static_cast<sf_count_t>(frames.size() / static_cast<std::size_t>(channels)));
    sf_close(file);
}

TEST(AudioFileTest, ReadsAnyLayoutAs16kMono) {
    test::TempFolder folder;
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
    };
    const Case cases[] = {
        {"stereo44.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"mono8.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1},
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 1},
    };
    for (const Case& c : cases) {
        const auto path = folder / c.name;
        WriteWithSndfile(path, c.format, c.rate, c.channels, Tone(c.rate, 0.5, c.channels));
        const AudioSamples audio = ReadAudioFile(path);
        EXPECT_NEAR(audio.Seconds(), 0.5, 0.01) << c.name;
        float peak = 0.0f;
        for (float s : audio.samples)
            peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(peak, 0.5f, 0.05f) << c.name;
    }
}

TEST(AudioFileTest, WavRoundTripKeeps16BitSamples) {
    test::TempFolder folder;
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, NAN};
    WriteWavFile(folder / "out.wav", samples);
    const AudioSamples back = ReadAudioFile(folder / "out.wav");
    const std::vector<float> expected = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f, 0.0f};
    ASSERT_EQ(back.samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(back.samples[i], expected[i], 1e-3) << i;
    const std::string bytes = EncodeWav(samples);
    const auto decoded =
        DecodeAudio({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, "memory");
    EXPECT_EQ(decoded.samples.size(), expected.size());
}

TEST(AudioFileTest, RefusesBadInputWithAClearMessage) {
    test::TempFolder folder;
    test::WriteFile(folder / "junk.wav", "RIFF\x10\x00\x00\x00WAVEjunk");
    const std::string truncated = EncodeWav(std::vector<float>(16000, 0.1f)).substr(0, 30);
    test::WriteFile(folder / "short.wav", truncated);
    WriteWithSndfile(folder / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, Tone(16000, 2.0, 1));
    for (const char* name : {"junk.wav", "short.wav", "missing.wav"}) {
        try {
            ReadAudioFile(folder / name);
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(ReadAudioFile(folder / "long.wav", 1.0), std::runtime_error);
    EXPECT_NO_THROW(ReadAudioFile(folder / "long.wav", 3.0));
}

} // namespace
} // namespace tavimo::engine
