// Players on a sound device (SDL's silent "dummy" driver, which plays in real time like a card):
// they report position and end as the headless player does.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/sdl_audio_player.h"
#include "engine/audio/sdl_sound_device.h"
#include "support/test_folders.h"

namespace tavimo::engine::audio {
namespace {

std::shared_ptr<const AudioClip> Tone(double seconds, int frequency) {
    auto clip = std::make_shared<AudioClip>("tone", int(seconds * frequency), 1, frequency);
    std::vector<float> samples(static_cast<std::size_t>(clip->SampleCount()), 0.25f);
    clip->SetData(samples, 0);
    return clip;
}

class SdlAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        device_ = std::make_shared<SdlSoundDevice>();
        std::string error;
        ASSERT_TRUE(device_->Open(error)) << error;
    }

    // Polls until `player` has stopped playing or `bound` seconds have passed; the seconds it took.
    static double WaitForEnd(const AudioPlayer& player, double bound) {
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        while (player.IsPlaying() && elapsed() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return elapsed();
    }

    std::shared_ptr<SdlSoundDevice> device_;
};

TEST_F(SdlAudioPlayerTest, PlaysToTheEndOfTheClipInRealTime) {
    // Clips of the rates the app plays: the learner's replay, model speech, a shipped sound.
    for (int frequency : {16000, 22050, 44100}) {
        SdlAudioPlayer player(device_);
        player.Play(Tone(0.3, frequency));
        EXPECT_TRUE(player.IsPlaying());
        const double took = WaitForEnd(player, 5.0);
        EXPECT_FALSE(player.IsPlaying()) << frequency;
        EXPECT_NEAR(player.Time(), 0.3, 1e-6) << frequency;
        // A device buffer is about 20 ms; the clip cannot end much before its length.
        EXPECT_GT(took, 0.2) << frequency;
    }
}

TEST_F(SdlAudioPlayerTest, StopKeepsThePlaceAndPlayStartsOver) {
    SdlAudioPlayer player(device_);
    player.Play(Tone(5.0, 16000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    player.Stop();
    const double stoppedAt = player.Time();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_GT(stoppedAt, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(player.Time(), stoppedAt);
    player.Play(Tone(5.0, 16000));
    EXPECT_LT(player.Time(), stoppedAt);
    EXPECT_TRUE(player.IsPlaying());
    player.Clear();
    EXPECT_EQ(player.Time(), 0.0);
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SdlAudioPlayerTest, AnEmptyClipEndsAtOnce) {
    SdlAudioPlayer player(device_);
    player.Play(std::make_shared<AudioClip>("empty", 0, 1, 16000));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Time(), 0.0);
}

// What the sound card is given, through SDL's "disk" driver, which writes the output to a file in
// real time: a muted device (the volume is 0 while the learner records) gives it silence.
TEST(SdlSoundDeviceTest, AMutedDeviceGivesTheCardSilence) {
    test::TempFolder folder;
    const std::filesystem::path card = folder / "card.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
    auto device = std::make_shared<SdlSoundDevice>();
    std::string error;
    ASSERT_TRUE(device->Open(error)) << error;
    SdlAudioPlayer player(device);
    player.Play(Tone(5.0, 16000));
    auto waitForOutput = [&](std::uintmax_t bytes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::filesystem::file_size(card) < bytes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::filesystem::file_size(card) >= bytes;
    };
    // Stereo floats at 48 kHz: 0.3 s of output is about 115 kB.
    ASSERT_TRUE(waitForOutput(100000));
    device->SetVolume(0.0f);
    // What was mixed before the volume changed may still be on its way to the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uintmax_t muted = std::filesystem::file_size(card);
    ASSERT_TRUE(waitForOutput(muted + 100000));
    const std::string written = test::ReadFile(card);
    auto silent = [](char byte) { return byte == 0; };
    EXPECT_FALSE(std::all_of(written.begin(), written.begin() + 100000, silent)) << "the tone was not played";
    EXPECT_TRUE(std::all_of(written.begin() + std::ptrdiff_t(muted), written.end(), silent))
        << "sound went out while muted";
}

} // namespace
} // namespace tavimo::engine::audio
