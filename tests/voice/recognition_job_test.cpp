/*
 * Takes a recognition job from microphone samples to a rated result against a fake voice server,
 * so neither a sound device nor a real service is needed. Each test first tells the server what to
 * answer, then Prepare builds the microphone, its data and the job in that order, since each is
 * made from the one before. Samples reach the job either frame by frame through Frame or all at
 * once through SingleClipRequest. RunUntil then turns the loop until the job is Done, and the two
 * counters tell which callback ran.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "engine/resources.h"
#include "support/test_folders.h"
#include "voice/microphone_data.h"
#include "voice/recognition_job.h"
#include "voice/voice_loop.h"

namespace MERAK::LQ {
namespace {

using tavimo::engine::audio::FileFeeder;
using tavimo::engine::audio::Microphone;

// Three bracketed groups answer the three recognised words. The zero for AE is the only failed
// phoneme, 1 of 4 in its word, which is what brings that word's rating down to 0.5.
constexpr const char* kWellKnownFact = R"({"results": [{"corvane_object": "speech_verification_results",
    "token_correctness": [{"token": "<s>"}, {"token": "W", "score": 0.9}, {"token": "EH", "score": 0.8},
    {"token": "L", "score": 0.7}, {"token": "</s>"}, {"token": "<s>"}, {"token": "N", "score": 0.9},
    {"token": "OW", "score": 0.9}, {"token": "N", "score": 0.9}, {"token": "</s>"}, {"token": "<s>"},
    {"token": "F", "score": 0.9}, {"token": "AE", "score": 0}, {"token": "K", "score": 0.9},
    {"token": "T", "score": 0.9}, {"token": "</s>"}]}]})";

class RecognitionJobTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets()); }

    // A microphone replaying `samples` in pieces of 2000, read by a job for the prompt.
    void Prepare(std::size_t samples, const std::string& text) {
        microphone.SetBackend(std::make_unique<FileFeeder>(std::vector<float>(samples, 0.25f), 2000));
        data = std::make_unique<MicrophoneData>(microphone);
        job = RecognitionJob::Create(text, *data);
        job->onComplete.push_back([this](RecognitionJob&) { ++completions; });
        job->onError.push_back([this](RecognitionJob&) { ++errors; });
    }
    // One frame: the capture component's tick, then the loop's.
    void Frame() {
        data->dataScript().Update();
        voice.loop.RunFrame();
    }
    void RecordAll(int frames) {
        job->StartRecording();
        for (int i = 0; i < frames; ++i) Frame();
        job->StopRecording();
    }

    // Members are destroyed in reverse order, so the fixture lets go of the job and the microphone
    // data before the microphone, and the loop with its server goes last.
    tavimo::test::VoiceLoop voice;
    Microphone microphone;
    std::unique_ptr<MicrophoneData> data;
    std::shared_ptr<RecognitionJob> job;
    int completions = 0, errors = 0;
};

TEST_F(RecognitionJobTest, StreamsChunksWhileRecordingAndBuildsTheResult) {
    voice.server.SetResult(kWellKnownFact);
    Prepare(12000, "well-known fact");
    EXPECT_EQ(job->Transcript, "WELL KNOWN FACT");
    EXPECT_EQ(job->transcripts, std::vector<std::string>{"WELL KNOWN FACT"});
    // Six frames of 2000 samples use up the 12000 exactly.
    RecordAll(6);
    EXPECT_FALSE(job->corvaneRequest());  // dropped at the end of the recording
    ASSERT_TRUE(voice.RunUntil([&] { return job->Done; }));

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(errors, 0);
    // 0.1 s of pre-roll before the 12000 samples, in chunks of 5000 and the rest.
    EXPECT_EQ(job->length(), 13600);
    std::vector<std::size_t> uploads;
    for (const auto& request : voice.server.Requests())
        if (request.event == "streaming-audio") uploads.push_back(request.body.size());
    // Sizes are in bytes, two to a sample: 13600 samples go out as 5000, 5000 and 3600.
    EXPECT_EQ(uploads, (std::vector<std::size_t>{10000, 10000, 7200}));

    ASSERT_TRUE(job->Result);
    EXPECT_FALSE(job->Result->unrecognized);
    EXPECT_EQ(job->Result->WordRatings(), (std::vector<float>{1.0f, 0.5f}));
    auto clip = job->GetAudioClip();
    EXPECT_EQ(clip->SampleCount(), 13600);
    EXPECT_FLOAT_EQ(job->recordbuffer().back().back(), 1.0f);  // 0.25 boosted to full scale
}

TEST_F(RecognitionJobTest, ARecordingShorterThanAQuarterSecondIsUnrecognized) {
    voice.server.SetResult(kWellKnownFact);
    Prepare(0, "well-known fact");
    // The pre-roll of 1600 samples in 0.1 s means 16000 samples a second, so a quarter second is
    // 4000 and 3999 falls just short. The server holds a good reply, so the zero ratings come from
    // the length alone.
    job->SingleClipRequest(std::vector<float>(3999, 0.1f));
    ASSERT_TRUE(voice.RunUntil([&] { return job->Done; }));
    ASSERT_TRUE(job->Result);
    EXPECT_TRUE(job->Result->unrecognized);
    EXPECT_EQ(job->Result->WordRatings(), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(RecognitionJobTest, MoreWordGroupsThanThePromptFailsTheJobWithTheProcessingMessage) {
    voice.server.SetResult(kWellKnownFact);
    // The prompt has two recognised words but the reply has three groups.
    Prepare(0, "well-known");
    job->SingleClipRequest(std::vector<float>(8000, 0.1f));
    ASSERT_TRUE(voice.RunUntil([&] { return job->Done; }));
    EXPECT_TRUE(job->Error);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(completions, 0);
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(job->ErrorMessage.rfind("Corvane exception during processing: ", 0), 0u) << job->ErrorMessage;
}

TEST_F(RecognitionJobTest, ASessionFailureDuringRecordingEndsTheJobButKeepsCollecting) {
    voice.server.FailEvent("create-recognizer", 503);
    Prepare(12000, "fact");
    job->StartRecording();
    // RunUntil turns only the loop, so the predicate ticks the microphone itself. It is called
    // before each RunFrame, which keeps the order used in Frame.
    ASSERT_TRUE(voice.RunUntil([&] {
        data->dataScript().Update();
        return job->Done;
    }));
    EXPECT_TRUE(job->Error);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(job->ErrorMessage.rfind("Corvane request www.error : HTTP 503", 0), 0u) << job->ErrorMessage;
    // Six frames are enough to deliver all 12000 samples, so the length below holds however early
    // the failure arrived. The last check shows that stopping does not report the error a second
    // time.
    for (int i = 0; i < 6; ++i) Frame();
    job->StopRecording();
    EXPECT_EQ(job->length(), 13600);
    EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace MERAK::LQ
