/*
 * Drives audio playback by a clock that the tests set by hand. One test steps a headless player
 * directly; the others go through PromptAudioController, which publishes its state as
 * runtime.audio variables, and compare those with the clock after each frame. The time is a float
 * while something plays and the integer -1 when nothing does. Model audio and recordings have
 * separate variables.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_output.h"
#include "engine/audio/audio_player.h"
#include "engine/clock.h"
#include "engine/data_folder.h"
#include "engine/frame_loop.h"
#include "engine/object_tree.h"
#include "model/globals.h"
#include "model/tsv.h"
#include "support/test_folders.h"
#include "views/audio_timings.h"
#include "views/label_utils.h"
#include "views/prompt_audio_controller.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using tavimo::engine::audio::AudioClip;

TEST(HeadlessAudioPlayerTest, PlaysInStepWithTheClockAndReportsTheEnd) {
    double now = 10.0;
    // The player reads the time through this callback, so changing now is all it takes to move
    // playback on.
    tavimo::engine::audio::HeadlessAudioPlayer player([&] { return now; });
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Time(), 0.0);

    // 32000 samples at 16000 per second last two seconds. Started at 10.0, the clip is 1.25 in at
    // 11.25; at 12.5 it is over and the time stays at the clip's length, not 2.5.
    auto clip = std::make_shared<AudioClip>("two seconds", 32000, 1, 16000);
    player.Play(clip);
    EXPECT_TRUE(player.IsPlaying());
    now = 11.25;
    EXPECT_DOUBLE_EQ(player.Time(), 1.25);
    now = 12.5;
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_DOUBLE_EQ(player.Time(), 2.0);
    EXPECT_EQ(player.Clip(), clip);

    // Started at 12.5 and stopped at 13.0, the player holds 0.5 however far the clock moves on.
    player.Play(clip); // again from the start
    now = 13.0;
    player.Stop();
    now = 20.0;
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_DOUBLE_EQ(player.Time(), 0.5);
    player.Clear();
    EXPECT_EQ(player.Clip(), nullptr);
}

// The prompt's model audio is synthesised, played on the frame clock, and the word boxes light up
// in step with its word timings.
class PromptAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        tavimo::engine::DataFolder::Set(data_.path());
        Common::Model::TSV::LoadTSV("sheet.lessons", "id\ttext\n"
                                                     "string\tstring\n"
                                                     "test_0001\tgood morning everyone\n");
    }
    // Runs before data_ is destroyed, so the global data folder does not go on pointing at this
    // test's temporary folder.
    void TearDown() override { tavimo::engine::DataFolder::Set({}); }

    // One frame at time t.
    void FrameAt(double t) {
        clock_.Set(t);
        loop_.RunFrame();
    }

    tavimo::test::TempFolder data_;
    tavimo::engine::ManualClock clock_;
    // The controller is called through static functions and is given no tree, so the loop runs the
    // shared object tree, not one of the fixture's own.
    tavimo::engine::FrameLoop loop_{tavimo::engine::ObjectTree::Instance(), clock_};
};

TEST_F(PromptAudioTest, ModelAudioTimeRunsFromZeroToTheClipsLengthAndBackToMinusOne) {
    // Starting at 1.0 rather than 0 shows that the audio time counts from Play and is not the
    // clock's own time.
    FrameAt(1.0);
    ASSERT_TRUE(PromptAudioController::HasModelAudio("test_0001"));
    EXPECT_FALSE(PromptAudioController::HasModelAudio("no_such_prompt"));
    auto timings = views::AudioTimings::GetTimings("test_0001");
    ASSERT_TRUE(timings);
    ASSERT_EQ(timings->size(), 3u);

    PromptAudioController::Play("test_0001");
    EXPECT_TRUE(Globals::Instance().Get<bool>("runtime.audio.playing"));
    const double length = PromptAudioController::LoadClip("Generated/test_0001")->SampleCount() / 16000.0;
    ASSERT_GT(length, timings->back().end - 0.01);

    std::vector<float> times;
    std::vector<std::vector<bool>> lit; // per frame, per word
    // Runs 0.1 past the clip's end at 60 frames a second, so the switch to the integer -1 falls
    // inside the loop. That change of type is what ends it.
    for (double t = 1.0; t < 1.0 + length + 0.1; t += 1.0 / 60) {
        FrameAt(t);
        const Common::Model::Value time = Globals::Instance().Get("runtime.audio.time");
        if (time.If<std::int32_t>()) break;
        times.push_back(Globals::Instance().Get<float>("runtime.audio.time"));
        std::vector<bool> words;
        for (const auto& word : *timings) {
            // Only full light counts as lit, because the 0.2 fades reach outside the word's timing
            // and would fail the range checks below.
            words.push_back(views::LabelUtils::Lighting(times.back(), word.start, word.end, 0.2f) == 1.0f);
        }
        lit.push_back(words);
    }
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.front(), 0.0f, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(times.back(), length, 1.0 / 30);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>("runtime.audio.time"), -1);
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.audio.playing"));
    // Each word was fully lit on some frame, and only during its own timing.
    for (std::size_t w = 0; w < timings->size(); ++w) {
        // Without this flag a word that never lit would pass, since the range checks run only on
        // lit frames.
        bool seen = false;
        for (std::size_t f = 0; f < times.size(); ++f) {
            seen = seen || lit[f][w];
            if (lit[f][w]) {
                EXPECT_GE(times[f], (*timings)[w].start);
                EXPECT_LE(times[f], (*timings)[w].end);
            }
        }
        EXPECT_TRUE(seen) << "word " << w;
    }
}

TEST_F(PromptAudioTest, StoppingAndRecordingsFollowTheirOwnVariables) {
    FrameAt(0.0);
    PromptAudioController::Play("test_0001");
    FrameAt(0.1);
    EXPECT_NEAR(Globals::Instance().Get<float>("runtime.audio.time"), 0.1f, 1e-5);
    // Stopping takes effect at once: the variables are read without another frame.
    PromptAudioController::Stop();
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>("runtime.audio.time"), -1);
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.audio.playing"));

    // Missing audio plays nothing and changes no flag.
    PromptAudioController::Play("no_such_prompt");
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.audio.playing"));
    AudioClipContainer empty;
    PromptAudioController::PlayRecording(empty);
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.audio.recording_playing"));

    AudioClipContainer recording;
    // 8000 samples at 16000 per second last 0.5. Started at clock 0.1, the recording is 0.2 in at
    // 0.3, and by 0.7 it has ended.
    recording.clip = std::make_shared<AudioClip>("replay", 8000, 1, 16000);
    PromptAudioController::PlayRecording(recording);
    EXPECT_TRUE(Globals::Instance().Get<bool>("runtime.audio.recording_playing"));
    FrameAt(0.3);
    EXPECT_NEAR(Globals::Instance().Get<float>("runtime.audio.recording_time"), 0.2f, 1e-5);
    FrameAt(0.7);
    EXPECT_FALSE(Globals::Instance().Get<bool>("runtime.audio.recording_playing"));
    EXPECT_EQ(Globals::Instance().Get<std::int32_t>("runtime.audio.recording_time"), -1);
}

} // namespace
} // namespace MERAK::LQ
