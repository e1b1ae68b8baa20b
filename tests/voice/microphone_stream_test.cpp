/*
 * Follows samples from a scripted microphone through the capture ring to the readers and the
 * replay clip. Each Update() of the data script moves one piece from the backend into the ring and
 * then calls the listeners. Readers keep their own position and take whole chunks from it, with a
 * final flush for the remainder. Because the samples form a ramp, their values prove which part of
 * the ring was read. The replay tests then check how the kept chunks are amplified and joined.
 */
#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "voice/microphone_data.h"
#include "voice/microphone_stream.h"
#include "voice/replay_clip.h"

namespace MERAK::LQ {
namespace {

using tavimo::engine::audio::FileFeeder;
using tavimo::engine::audio::Microphone;

// A microphone that replays a ramp 1, 2, 3, ... so every sample tells where it came from.
struct RampMicrophone {
    // The sample at index n has the value n + 1, and `piece` is how many samples one Update()
    // delivers.
    explicit RampMicrophone(std::size_t total, std::size_t piece) {
        std::vector<float> ramp(total);
        std::iota(ramp.begin(), ramp.end(), 1.0f);
        microphone.SetBackend(std::make_unique<FileFeeder>(std::move(ramp), piece));
    }
    Microphone microphone;
};

TEST(MicrophoneData, HoldsBackAFullChunkUntilMoreArrives) {
    // One sample more than a chunk, delivered as 5000 and then 1, to hit the boundary exactly.
    RampMicrophone ramp(5001, 5000);
    MicrophoneData data(ramp.microphone);
    int position = 0;
    data.dataScript().Update();  // 5000 samples in the ring
    EXPECT_TRUE(data.GetChunks(position, 5000, false).empty());
    EXPECT_EQ(position, 0);
    data.dataScript().Update();  // one more
    AudioChunkBatch batch = data.GetChunks(position, 5000, false);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].size(), 5000u);
    EXPECT_EQ(batch[0].front(), 1.0f);
    EXPECT_EQ(position, 5000);
    // With the last argument true the remainder is handed out too, however short: here the single
    // sample 5001.
    AudioChunkBatch rest = data.GetChunks(position, 5000, true);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], AudioChunk{5001.0f});
    EXPECT_EQ(position, 5001);
}

TEST(MicrophoneData, ReadAcrossTheEndOfTheRingIsOneContiguousChunk) {
    // The ring holds 16000 samples, so 20000 of them overwrite its first 4000 places and leave the
    // write index at 20000 - 16000 = 4000.
    RampMicrophone ramp(20000, 10000);
    MicrophoneData data(ramp.microphone);
    // From 15000 to the write index 4000 there are 4000 - 15000 + 16000 = 5000 unread samples.
    // That is more than one chunk of 4000, so a chunk is released without a flush.
    int position = 15000;
    data.dataScript().Update();
    data.dataScript().Update();  // write index wrapped to 4000
    ASSERT_EQ(data.RecordingPosition(), 4000);
    AudioChunkBatch batch = data.GetChunks(position, 4000, false);
    ASSERT_EQ(batch.size(), 1u);
    // Ring index 15000 holds sample 15001, index 0 holds sample 16001.
    EXPECT_EQ(batch[0][0], 15001.0f);
    EXPECT_EQ(batch[0][999], 16000.0f);
    EXPECT_EQ(batch[0][1000], 16001.0f);
    // The chunk took 1000 samples from the end of the ring and 3000 from its start, so the
    // position wraps to 15000 + 4000 - 16000.
    EXPECT_EQ(position, 3000);
}

TEST(MicrophoneData, WithoutCaptureReadsNothing) {
    Microphone silent;  // no backend: capture never starts
    MicrophoneData data(silent);
    int position = 7;
    EXPECT_TRUE(data.GetChunks(position, 5000, true).empty());
    EXPECT_EQ(position, 7);
    EXPECT_EQ(data.RecordingPosition(), 0);
}

TEST(MicrophoneData, PastPositionWrapsAndRoundsTiesToEven) {
    RampMicrophone ramp(1000, 1000);
    MicrophoneData data(ramp.microphone);
    data.dataScript().Update();
    // 0.1 s is 1600 samples, which is further back than the write index 1000. The result wraps to
    // 15400 instead of going negative.
    EXPECT_EQ(data.PastRecordingPosition(0.1), 1000 - 1600 + 16000);
    EXPECT_EQ(data.PastRecordingPosition(0.0), 1000);
    // 0.5 / 16000 s is half a sample: rounds to 0, and 1.5 samples round to 2.
    EXPECT_EQ(data.PastRecordingPosition(0.5 / 16000), 1000);
    EXPECT_EQ(data.PastRecordingPosition(1.5 / 16000), 998);
}

TEST(MicrophoneData, SilenceCheckClearsAtTheFirstSound) {
    Microphone microphone;
    std::vector<float> samples(300, 0.0f);
    // Index 250 falls in the second piece: the first Update() delivers samples 0 to 199, all
    // silent, and the second delivers the rest.
    samples[250] = 0.25f;
    microphone.SetBackend(std::make_unique<FileFeeder>(samples, 200));
    MicrophoneDataScript script(microphone);
    script.Update();
    EXPECT_TRUE(script.suspiciouslySilent());
    script.Update();
    EXPECT_FALSE(script.suspiciouslySilent());
}

TEST(MicrophoneStream, StartsWithPreRollAndFeedsListenersEveryFrame) {
    RampMicrophone ramp(8000, 2000);
    MicrophoneData data(ramp.microphone);
    data.dataScript().Update();  // write index 2000
    MicrophoneStream stream(1000, data);
    stream.Start();
    // Reading starts 0.1 s before the write index, 2000 - 1600 = 400, so speech that begins just
    // before Start() is kept.
    EXPECT_EQ(stream.recordingPosition(), 400);

    std::vector<std::size_t> batchSizes;
    AudioChunkBatch kept;
    int owner = 0;
    // The listener is registered under the address of `owner`, and the same address removes it
    // later.
    stream.AddOnReadCallback(&owner, [&](const AudioChunkBatch& batch) {
        batchSizes.push_back(batch.size());
        kept.insert(kept.end(), batch.begin(), batch.end());
    });
    // The write index is now 4000 and 3600 samples are unread. Three chunks of 1000 move the
    // position to 3400, and the next Update() brings the unread count to 6000 - 3400 = 2600.
    data.dataScript().Update();  // 3600 unread: three chunks, 600 left
    data.dataScript().Update();  // 2600 unread: two chunks
    AudioChunkBatch rest = stream.GetChunks(true);
    stream.RemoveOnReadCallback(&owner);
    data.dataScript().Update();  // no longer called

    EXPECT_EQ(batchSizes, (std::vector<std::size_t>{3, 2}));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].size(), 600u);
    // Value 401 sits at ring index 400, the pre-roll position. Together with 6000 as the last
    // flushed value, it shows where the reading began and ended.
    EXPECT_EQ(kept.front().front(), 401.0f);
    EXPECT_EQ(rest[0].back(), 6000.0f);
}

TEST(MicrophoneStream, PreRollRightAfterCaptureBeganReachesBackAcrossTheRing) {
    RampMicrophone ramp(1000, 1000);
    MicrophoneData data(ramp.microphone);
    data.dataScript().Update();
    MicrophoneStream stream(5000, data);
    stream.Start();
    // The pre-roll reaches behind index 0: 1000 - 1600 + 16000 = 15400.
    EXPECT_EQ(stream.recordingPosition(), 1000 + 14400);
}

TEST(MicrophoneData, ThrowingListenerDoesNotStopTheOthers) {
    RampMicrophone ramp(100, 100);
    MicrophoneData data(ramp.microphone);
    int a = 0, b = 0, calls = 0;
    // Registered first, so the exception is thrown before the counting listener has had its turn.
    data.AddOnRead(&a, [] { throw std::runtime_error("broken listener"); });
    data.AddOnRead(&b, [&] { ++calls; });
    data.dataScript().Update();
    EXPECT_EQ(calls, 1);
}

// The gain expected is 1 / peak, limited by the cap; a silent recording keeps a gain of 1.
struct BoostCase {
    float peak;
    float cap;
    float expectedGain;
};

class ReplayBoost : public testing::TestWithParam<BoostCase> {};

TEST_P(ReplayBoost, ScalesTheKeptSamplesToFullScaleWithinTheCap) {
    BoostCase c = GetParam();
    // The loudest sample is negative and in the second chunk, so the peak has to be taken by
    // magnitude across all chunks.
    AudioChunkBatch chunks{{0.0f, c.peak / 2}, {-c.peak}};
    auto clip = MakeReplayClip(chunks, c.cap);
    // The caller's chunks are scaled in place, and the clip holds the same scaled values.
    EXPECT_FLOAT_EQ(chunks[1][0], -c.peak * c.expectedGain);
    EXPECT_FLOAT_EQ(chunks[0][1], c.peak / 2 * c.expectedGain);
    ASSERT_EQ(clip->SampleCount(), 3);
    EXPECT_EQ(clip->Name(), "playerReplay");
    EXPECT_EQ(clip->Frequency(), 16000);
    EXPECT_FLOAT_EQ(clip->Samples()[2], chunks[1][0]);
}

// A peak of 0.5 needs a gain of 2, which is under the cap. A peak of 0.01 would need 100, so it
// gets the cap, 4 or 10. A peak of 0 must not lead to a division by zero.
INSTANTIATE_TEST_SUITE_P(Caps, ReplayBoost,
                         testing::Values(BoostCase{0.5f, 4.0f, 2.0f}, BoostCase{0.01f, 4.0f, 4.0f},
                                         BoostCase{0.01f, 10.0f, 10.0f}, BoostCase{0.0f, 10.0f, 1.0f}));

TEST(ReplayClip, EmptyRecordingGivesOneSilentSample) {
    AudioChunkBatch none;
    auto clip = MakeReplayClip(none, kRecognitionJobReplayBoostCap);
    ASSERT_EQ(clip->SampleCount(), 1);
    EXPECT_EQ(clip->Samples()[0], 0.0f);
}

}  // namespace
}  // namespace MERAK::LQ
