/*
 * Runs the recorder through whole recordings and checks what it leaves for the rest of the
 * program: state and flags in Globals, the replay clip and the result in the data provider, and a
 * dispatcher event after repeated failures. The fixture feeds a constant signal through a
 * simulated microphone, and the fake voice server supplies the reply or the failure. A recording
 * is a start, some frames in which the microphone data is ticked before the loop, and a stop;
 * RunUntil then waits for the state to return to idle. Another start is accepted only once
 * recording has been enabled again.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_output.h"
#include "engine/audio/file_feeder.h"
#include "engine/audio/microphone.h"
#include "engine/resources.h"
#include "model/dispatcher.h"
#include "model/globals.h"
#include "model/simple_data_provider.h"
#include "model/vars.h"
#include "support/test_folders.h"
#include "voice/audio_clip_container.h"
#include "voice/microphone_data.h"
#include "voice/recorder.h"
#include "voice/recording_result.h"
#include "voice/voice_loop.h"

namespace MERAK::LQ {
namespace {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::Vars;

constexpr const char* kFact = R"({"results": [{"corvane_object": "speech_verification_results",
    "token_correctness": [{"token": "<s>"}, {"token": "F", "score": 0.9}, {"token": "AE", "score": 0.9},
    {"token": "K", "score": 0.9}, {"token": "T", "score": 0.9}, {"token": "</s>"}]}]})";

class RecorderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tavimo::engine::Resources::Instance().SetRoot(tavimo::test::BuiltAssets()); }
    RecorderTest() {
        // 30000 samples make 15 pieces of 2000, more than the ten frames that two recordings of
        // five take.
        microphone.SetBackend(std::make_unique<tavimo::engine::audio::FileFeeder>(std::vector<float>(30000, 0.2f), 2000));
        data = std::make_unique<MicrophoneData>(microphone);
        recorder = std::make_unique<Recorder>(*data);
        // Recording has to be enabled before the first start, and Globals is a single instance
        // that outlives each fixture, so every test begins with a Reset.
        recorder->Reset();
        recorder->onRecordingSuccess = [this] { ++successes; };
        recorder->onRecordingError = [this] { ++failures; };
        provider->Set("this.data.text", "fact");
    }
    // The state is read from Globals rather than from the recorder, because that published value
    // is what other code sees.
    Recorder::State State() { return Globals::Instance().Get<Recorder::State>(Vars::Pronunciation::RECORDING_STATE); }
    bool Flag(const char* key) { return Globals::Instance().Get<bool>(key); }
    void Record() {
        recorder->OnStartRecording(provider);
        for (int i = 0; i < 5; ++i) {
            data->dataScript().Update();
            voice.loop.RunFrame();
        }
        recorder->OnStopRecording();
    }

    tavimo::test::VoiceLoop voice;
    tavimo::engine::audio::Microphone microphone;
    std::unique_ptr<MicrophoneData> data;
    std::unique_ptr<Recorder> recorder;
    // The initializer here runs before the constructor's body, so the provider already exists when
    // the body sets the prompt text in it.
    std::shared_ptr<MERAK::Common::Model::SimpleDataProvider> provider =
        std::make_shared<MERAK::Common::Model::SimpleDataProvider>("runtime.test.recorder");
    int successes = 0, failures = 0;
};

TEST_F(RecorderTest, RecordsPublishesTheReplayAndTheResult) {
    voice.server.SetResult(kFact);
    recorder->OnStartRecording(provider);
    EXPECT_EQ(State(), Recorder::State::recording);
    EXPECT_FALSE(Flag(Vars::Pronunciation::RECORDING_ENABLED));
    EXPECT_EQ(tavimo::engine::audio::AudioOutput::Instance().Volume(), 0.0f);
    recorder->OnStartRecording(provider);  // refused while recording
    for (int i = 0; i < 5; ++i) {
        data->dataScript().Update();
        voice.loop.RunFrame();
    }
    recorder->OnStopRecording();
    EXPECT_EQ(tavimo::engine::audio::AudioOutput::Instance().Volume(), 1.0f);
    EXPECT_EQ(State(), Recorder::State::processing);
    // The replay is there as soon as the recording stops, before the loop has run again and so
    // before the server's verdict is in.
    auto replay = provider->Get<std::shared_ptr<AudioClipContainer>>("this.results.recorded_audio");
    ASSERT_TRUE(replay->clip);
    EXPECT_EQ(replay->clip->SampleCount(), 11600);  // pre-roll and five frames of 2000
    // 0.2 times the limit of four gives 0.8, so a quiet recording does not reach full scale.
    EXPECT_FLOAT_EQ(replay->clip->Samples().back(), 0.8f);  // boosted at most fourfold

    ASSERT_TRUE(voice.RunUntil([&] { return State() == Recorder::State::idle; }));
    EXPECT_EQ(successes, 1);
    auto result = provider->Get<std::shared_ptr<RecordingResult>>("this.results.recognizer");
    EXPECT_EQ(result->transcript, "FACT");
    EXPECT_EQ(result->WordRatings(), std::vector<float>{1.0f});
    EXPECT_FALSE(Flag(Vars::Pronunciation::PREVIOUS_REQUEST_ERROR));

    // A new recording waits for the lesson's Reset, and replaces the old replay clip.
    recorder->OnStartRecording(provider);
    EXPECT_EQ(State(), Recorder::State::idle);
    recorder->Reset();
    Record();
    // The test still holds the first container, so this shows that the old container itself is
    // emptied, not merely replaced in the provider.
    EXPECT_FALSE(replay->clip);
}

TEST_F(RecorderTest, SecondFailureInARowRaisesTheRecognizerErrorEvent) {
    // Only fetching the result fails, so both recordings start and stop normally and the error
    // appears while the state is processing.
    voice.server.FailEvent("get-result", 500);
    struct Counter {
        void Count() { ++count; }
        int count = 0;
    } events;
    // The binding is kept in a variable because the same one is needed to remove the listener at
    // the end.
    auto counter = Globals::BlindOnChange::Bind(&events, &Counter::Count);
    MERAK::Common::Model::Dispatcher::Instance().AddListener("RECOGNIZER_ERROR", counter);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Record();
        ASSERT_TRUE(voice.RunUntil([&] { return State() == Recorder::State::idle; }));
        EXPECT_TRUE(Flag(Vars::Pronunciation::PREVIOUS_REQUEST_ERROR));
        EXPECT_EQ(failures, attempt + 1);
        // The first pass expects 1 failure and 0 events, the second 2 failures and 1 event.
        EXPECT_EQ(events.count, attempt);  // only once the previous request failed too
        // The lesson's error hook resets, but the error mark is part of the next decision.
        Globals::Instance().Set(Vars::Pronunciation::RECORDING_ENABLED, true);
    }
    MERAK::Common::Model::Dispatcher::Instance().RemoveListener("RECOGNIZER_ERROR", counter);
}

}  // namespace
}  // namespace MERAK::LQ
