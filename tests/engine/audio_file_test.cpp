/*
 * Checks reading, writing, resampling and speed changes of audio, mostly on generated tones whose
 * length, peak and frequency are known in advance. Files come from libsndfile directly, from the
 * engine's own WAV encoder, or from that encoder's bytes with length fields altered by hand.
 * Refusals are checked by the text of the exception as well as its type, because the message has
 * to tell the user what is wrong with the file.
 */
#include "engine/audio_file.h"

#include <cmath>
#include <functional>
#include <future>
#include <numbers>
#include <span>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_folders.h"

namespace tavimo::engine {
namespace {

// A 440 Hz sine at half of full scale, interleaved: half a second of 44100 Hz stereo gives 22050
// frames, or 44100 floats.
std::vector<float> Tone(int rate, double seconds, int channels) {
    std::vector<float> frames(static_cast<std::size_t>(rate * seconds) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Dividing the index by the channel count gives the samples of one frame the same time, so
        // the channels are identical and averaging them to mono keeps the 0.5 peak.
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        frames[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * t));
    }
    return frames;
}

// Writes through libsndfile and not the engine's encoder, so the reader is tested on files the
// engine did not make. The helper must return void because ASSERT_NE leaves it by a plain return.
void WriteWithSndfile(const std::filesystem::path& path, int format, int rate, int channels,
                      const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // sf_writef_float counts frames, not samples, hence the division by the channel count.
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
        // The peak shows that mixing to mono and resampling keep the level: adding the two stereo
        // channels without halving would give 1.0.
        EXPECT_NEAR(peak, 0.5f, 0.05f) << c.name;
    }
}

// The share of the samples' power at `hertz` (a sinusoid's projection, over the middle so the filter's
// edges do not count).
double PowerShareAt(const std::vector<float>& samples, double hertz) {
    // An eighth is dropped at each end: of 16000 samples, 2000 up to 14000 are used.
    const std::size_t from = samples.size() / 8, to = samples.size() - samples.size() / 8;
    double re = 0.0, im = 0.0, total = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const double phase = 2 * std::numbers::pi * hertz * static_cast<double>(i) / kSampleRate;
        // Projecting on both cosine and sine makes the result independent of the tone's phase.
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
        total += static_cast<double>(samples[i]) * samples[i];
    }
    // A sinusoid of power P projects to (N/2)^2 * amplitude^2 = N^2 * P / 2.
    const double n = static_cast<double>(to - from);
    // For a 0.5 sine over 12000 samples the projection squared is 3000 * 3000 and the total is
    // 1500, so the share is 18000000 / 18000000 = 1. Silence gives 0 instead of a division by
    // zero.
    return total == 0.0 ? 0.0 : 2.0 * (re * re + im * im) / (n * total);
}

std::vector<float> ToneAt(double hertz, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(kSampleRate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / kSampleRate));
    return samples;
}

TEST(AudioFileTest, ChangingSpeedMovesPitchAndLengthTogether) {
    for (const double speed : {0.9, 1.1}) {
        const auto changed = ChangeSpeed(ToneAt(440.0, 1.0), speed);
        // Faster means shorter: one second becomes about 17778 samples at 0.9 and 14545 at 1.1.
        EXPECT_NEAR(static_cast<double>(changed.size()), kSampleRate / speed, 2.0) << speed;
        // Pitch follows speed, to 396 Hz at 0.9 and 484 Hz at 1.1, and almost nothing may remain
        // at 440 Hz.
        EXPECT_GT(PowerShareAt(changed, 440.0 * speed), 0.99) << speed;
        EXPECT_LT(PowerShareAt(changed, 440.0), 0.01) << speed;
        float peak = 0.0F;
        for (const float s : changed)
            peak = std::max(peak, std::abs(s));
        EXPECT_NEAR(peak, 0.5F, 0.01F) << speed;
    }
    // Sped up, a tone near the top of the band would lie past what 16 kHz holds: it must be filtered out,
    // not folded back down to 2 * 8000 - 8250 Hz.
    const auto high = ChangeSpeed(ToneAt(7500.0, 1.0), 1.1);
    double power = 0.0;
    for (const float s : high)
        power += static_cast<double>(s) * s;
    // A sine of amplitude 0.5 has a mean power of 0.125, so what is left must be at least 40 dB
    // below the input.
    EXPECT_LT(power / static_cast<double>(high.size()), 0.125 * 1e-4);
    EXPECT_TRUE(ChangeSpeed({}, 0.9).empty());
    // invalid_argument is not a runtime_error, so a handler for unreadable audio will not catch a
    // bad speed.
    EXPECT_THROW(ChangeSpeed(ToneAt(440.0, 0.1), 0.0), std::invalid_argument);
    EXPECT_THROW(Resample(ToneAt(440.0, 0.1), 1000.0), std::runtime_error);
}

TEST(AudioFileTest, WavRoundTripKeeps16BitSamples) {
    test::TempFolder folder;
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, NAN};
    WriteWavFile(folder / "out.wav", samples);
    const AudioSamples back = ReadAudioFile(folder / "out.wav");
    // Out-of-range input is clipped, 2.0 to 1.0, and NaN becomes 0, so no sample wraps round or is
    // dropped.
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
    // Thirty bytes end inside the 44-byte header, before any audio.
    const std::string truncated = EncodeWav(std::vector<float>(16000, 0.1f)).substr(0, 30);
    test::WriteFile(folder / "short.wav", truncated);
    WriteWithSndfile(folder / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, Tone(16000, 2.0, 1));
    for (const char* name : {"junk.wav", "short.wav", "missing.wav"}) {
        try {
            ReadAudioFile(folder / name);
            ADD_FAILURE() << name << " was read";
        } catch (const std::runtime_error& error) {
            // The message has to name the file, for damaged files and for a missing one alike.
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
    // The second argument is a limit in seconds: the two second file is refused at 1.0 and read at
    // 3.0.
    EXPECT_THROW(ReadAudioFile(folder / "long.wav", 1.0), std::runtime_error);
    EXPECT_NO_THROW(ReadAudioFile(folder / "long.wav", 3.0));
}

// Little-endian fields of a WAV made by EncodeWav: bytes 4 (RIFF length) and 40 (data length).
std::string WithWord(std::string wav, std::size_t at, std::uint32_t value) {
    // The lowest byte goes first: 1000 is 0x3e8 and is stored as e8 03 00 00.
    for (int i = 0; i < 4; ++i)
        wav[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    return wav;
}

TEST(AudioFileTest, AWavWhoseLengthsDisagreeWithItsBytesIsRefused) {
    const std::string wav = EncodeWav(Tone(16000, 0.5, 1));
    // Half a second is 8000 samples of two bytes, so with the 44-byte header the size is 16044 and
    // the correct RIFF length is 16036.
    const auto size = static_cast<std::uint32_t>(wav.size());
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // empty: the file is read
    };
    const std::string list("LIST\x04\x00\x00\x00INFO", 12);
    // The chunk's own length is 5 and leaves out the pad byte, but the RIFF length has to count
    // it, hence 14 extra bytes and not 13.
    const std::string oddList("LIST\x05\x00\x00\x00INFOx\x00", 14);
    // Cases that add bytes also correct the RIFF length, so each one has just the disagreement it
    // is named for.
    const Case cases[] = {
        {"as written", wav, ""},
        {"a chunk after the data", WithWord(wav + list, 4, size - 8 + 12), ""},
        {"an odd chunk with its pad byte", WithWord(wav + oddList, 4, size - 8 + 14), ""},
        {"half a frame of data", WithWord(WithWord(wav.substr(0, 44 + 2001) + '\0', 40, 2001), 4, 36 + 2002),
         "whole number of 2-byte"},
        {"cut in the middle of the data", wav.substr(0, 44 + 2000), "the header gives"},
        {"a length never filled in", WithWord(wav, 4, 0xffffffffu), "never filled in"},
        {"bytes beyond the RIFF length", wav + std::string(64, '\x11'), "something follows"},
        {"a data length past the end", WithWord(wav, 40, size), "\"data\" gives"},
        {"a data length short of the audio", WithWord(wav, 40, 1000), "do not cover the data"},
        {"a data length short of silence", WithWord(EncodeWav(std::vector<float>(8000, 0.0f)), 40, 1000),
         "do not cover the data"},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "case.wav";
        test::WriteFile(path, c.bytes);
        const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                   c.bytes.size());
        if (*c.reason == '\0') {
            EXPECT_NEAR(ReadAudioFile(path).Seconds(), 0.5, 0.01);
            EXPECT_NEAR(DecodeAudio(bytes, "memory").Seconds(), 0.5, 0.01);
            continue;
        }
        // The file reader and the memory decoder must both refuse the bytes for the same reason.
        for (auto read : {std::function<void()>([&] { ReadAudioFile(path); }),
                          std::function<void()>([&] { DecodeAudio(bytes, "memory"); })}) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
            }
        }
    }
}

// A pipe would wait for a writer for ever; a folder or a device is no recording either.
TEST(AudioFileTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
    test::TempFolder folder;
    const auto fifo = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.wav");
    struct Case {
        std::filesystem::path path;
        const char* kind;
    };
    const Case cases[] = {{fifo, "a pipe"}, {folder / "folder.wav", "a folder"}, {"/dev/zero", "a device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The read runs on its own thread so that the test can stop waiting for it. Errors come
        // back as text, and "read" marks a file that was wrongly accepted.
        auto read = std::async(std::launch::async, [&] {
            try {
                ReadAudioFile(c.path);
                return std::string("read");
            } catch (const std::runtime_error& error) {
                return std::string(error.what());
            }
        });
        // The bound only keeps a broken reader from hanging the test: a writer that comes and goes
        // lets it go.
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        // get blocks until the thread has ended, which is why a stuck reader has to be released
        // first.
        const std::string message = read.get();
        EXPECT_NE(message.find(std::string("not a regular file but ") + c.kind), std::string::npos)
            << message;
    }
}

} // namespace
} // namespace tavimo::engine
